#pragma once
// Markdown bodies to HTML fragments for the exporters: the highlight pre-pass,
// the CommonMark (GFM) parse, a filter over the tree and cmark-gfm's renderer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/export_note.hpp"

namespace qv {

// Turns "==text==" highlight marks into <mark> elements, line by line; fenced
// code (``` lines) is copied unchanged and the line structure stays as it was.
std::string marks_to_html(std::string_view text);

// The notes that are chapters of one book, for the links between them.
class EpubChapterLinks {
public:
    explicit EpubChapterLinks(const std::vector<ExportNote>& chapters);
    // The index of the chapter whose note file this is.
    std::optional<std::size_t> chapter_of(const std::filesystem::path& file) const;
    // The ids of the chapter's headings, worked out on first use.
    const std::vector<std::string>& heading_ids_of(std::size_t chapter) const;
    // "ch001.xhtml" for the first chapter.
    static std::string file_name(std::size_t chapter);

private:
    const std::vector<ExportNote>& chapters_;
    std::unordered_map<std::string, std::size_t> by_path_;
    mutable std::vector<std::optional<std::vector<std::string>>> ids_;
};

// XHTML fragment for an EPUB chapter. Pictures that can be embedded are added
// to `images` (once per file) and pointed at "../images/{name}"; every other
// picture becomes its alt text. Links to chapters of the book (`links`) lead
// to their chapter files, links to other local files become their text. The
// result is well-formed XML: valueless attributes get ="" and characters XML
// forbids are removed; headings carry ids.
std::string markdown_to_xhtml(std::string_view body, const ExportNote& note, std::vector<EpubImage>& images,
                              const EpubChapterLinks* links = nullptr);

// HTML fragment for the single-file export: pictures from the vault become
// data: addresses, web pictures stay, every other picture becomes its alt text.
std::string markdown_to_html(std::string_view body, const ExportNote& note);

// The ids markdown_to_xhtml gives the body's headings, in order.
std::vector<std::string> heading_ids(std::string_view body);

// A heading's text as an id: lower case, words joined by "-", ASCII
// punctuation dropped ("Über uns!" gives "über-uns").
std::string heading_slug(std::string_view text);

// Escapes "&", "<", ">" and the double quote (not the single quote).
std::string html_escape(std::string_view text);

// Media type for a lower-case file extension; "image/png" for anything unknown.
std::string image_media_type(std::string_view extension);

// Standard Base64 with "=" padding.
std::string base64_encode(std::string_view bytes);

// Removes the characters that XML 1.0 does not allow (C0 controls other than
// tab, line feed and carriage return, U+FFFE, U+FFFF) and replaces ill-formed
// UTF-8 with U+FFFD.
std::string xml_clean_text(std::string_view text);

// Gives every attribute without a value inside the tags of `html` the empty
// value (checked -> checked=""), as XML requires.
std::string xhtml_attribute_values(std::string_view html);

// The image file that a local image target of `note` may embed: inside the
// vault, an existing regular file with an image extension. Empty otherwise
// (also for external targets).
std::filesystem::path resolve_export_image(std::string_view destination, const ExportNote& note);

}  // namespace qv
