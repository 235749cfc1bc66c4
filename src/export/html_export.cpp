#include "export/html_export.hpp"

#include "export/epub.hpp"
#include "export/markdown_html.hpp"
#include <optional>

#include "store/text.hpp"

namespace qv {

namespace {


// Footnote ids are numbered per note by the renderer ("fn-1", "fnref-1"); on a
// page with several notes each note's ids get the prefix "n{k}-", so that the
// references of one note never lead to another note's footnotes. Quotes in
// text and addresses are always escaped, so these patterns occur only in markup.
std::string prefix_footnote_ids(std::string_view html, std::size_t note_number) {
    const std::string p = "n" + std::to_string(note_number) + "-";
    std::string s = replace_all(html, " id=\"fn-", " id=\"" + p + "fn-");
    s = replace_all(s, " id=\"fnref-", " id=\"" + p + "fnref-");
    s = replace_all(s, " href=\"#fn-", " href=\"#" + p + "fn-");
    return replace_all(s, " href=\"#fnref-", " href=\"#" + p + "fnref-");
}

}  // namespace

namespace {

std::optional<std::string> page_with_progress(std::string_view title, const std::vector<ExportNote>& notes,
                                              ExportProgress* progress) {
    std::string body;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (progress && progress->cancelled()) return std::nullopt;
        const ExportNote& note = notes[i];
        if (!starts_with_h1(note.body)) body += "<h1>" + html_escape(xml_clean_text(note.title)) + "</h1>\n";
        body += prefix_footnote_ids(markdown_to_html(note.body, note), i + 1);
        body += "\n<hr/>\n";
        if (progress) progress->note_done(i + 1);
    }
    std::string page = "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"UTF-8\"><title>";
    page += html_escape(xml_clean_text(title));
    page += "</title><style>";
    page += epub_style_css();
    page += "body{max-width:46em;margin:2em auto;font-family:system-ui,sans-serif}</style></head><body>\n";
    page += body;
    page += "</body></html>\n";
    return page;
}

}  // namespace

std::string html_export_page(std::string_view title, const std::vector<ExportNote>& notes) {
    return *page_with_progress(title, notes, nullptr);
}

Status write_html_export(const fs::path& target, std::string_view title, const std::vector<ExportNote>& notes,
                         ExportProgress* progress) {
    if (notes.empty()) return Error{std::string(kNoNotesToExport)};
    const auto page = page_with_progress(title, notes, progress);
    if (!page || (progress && progress->cancelled()))
        return Error{std::string(kExportCancelled)};
    return replace_file(target, *page);
}

}  // namespace qv
