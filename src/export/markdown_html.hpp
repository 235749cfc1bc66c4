#pragma once
// Markdown bodies to HTML fragments for the exporters: the highlight pre-pass,
// the CommonMark (GFM) parse, a filter over the tree and cmark-gfm's renderer.
#include <string>
#include <string_view>
#include <vector>

#include "export/export_note.hpp"

namespace qv {

// Turns "==text==" highlight marks into <mark> elements, line by line; fenced
// code (``` lines) is copied unchanged and the line structure stays as it was.
std::string marks_to_html(std::string_view text);

// XHTML fragment for an EPUB chapter. Local images are added to `images`
// (once per file) and pointed at "../images/{name}". The result is well-formed
// XML: valueless attributes get ="" and characters XML forbids are removed.
std::string markdown_to_xhtml(std::string_view body, const ExportNote& note, std::vector<EpubImage>& images);

// HTML fragment for the single-file export: readable local images become data: addresses.
std::string markdown_to_html(std::string_view body, const ExportNote& note);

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
