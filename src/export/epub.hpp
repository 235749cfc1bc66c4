#pragma once
// EPUB 3 books: one chapter per note, a title page, the images the chapters
// show, a navigation document, an NCX table of contents and the package document.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_note.hpp"
#include "export/export_progress.hpp"
#include "store/fs.hpp"
#include "store/result.hpp"

namespace qv {

// True when the first title sorts before the second: full Unicode
// lower-casing, then byte order. Use it in a stable sort.
bool compare_export_titles(std::string_view a, std::string_view b);
bool compare_export_titles(const ExportNote& a, const ExportNote& b);

// True when the first non-blank line is a level-1 heading ("# ...").
bool starts_with_h1(std::string_view markdown);

// A complete XHTML page around `body`. The language is escaped.
std::string xhtml_page(std::string_view title, std::string_view language, std::string_view body);

// Replaces every "../style.css" by "style.css".
std::string nav_stylesheet_fix(std::string_view page);

// The fixed documents of every book (the HTML export uses the style sheet too).
std::string_view epub_container_xml();
std::string_view epub_style_css();

// "urn:uuid:..." from the book title and the time in nanoseconds since 1970 (UTC).
std::string epub_book_id(std::string_view title, std::int64_t unix_nanos);

// Writes the book to `target`, replacing an existing file only once the whole
// book is built: a failed or cancelled export leaves no partial book and any
// old file as it was. A book needs at least one note. `progress`, when given,
// counts the notes done and is asked for a cancel request before each note.
Status write_epub(const fs::path& target, const EpubMeta& meta, const std::vector<ExportNote>& notes,
                  ExportProgress* progress = nullptr);
Status write_epub(const fs::path& target, const EpubMeta& meta, const std::vector<ExportNote>& notes,
                  TimePoint now, ExportProgress* progress = nullptr);

}  // namespace qv
