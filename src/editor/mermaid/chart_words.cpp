/*
 * Recognises keyword lines and cleans up labels for several chart parsers. shared_statement tests
 * a line with keyword_line, passes the text through label_text and reports an excess of sections
 * through too_many.
 */
#include "editor/mermaid/chart_words.hpp"

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "store/text.hpp"

namespace qv {

namespace {
constexpr std::size_t kMaxLabel = 2000;  // bytes of one label
constexpr std::size_t kMaxSections = 200;

}  // namespace

bool keyword_line(std::string_view line, std::string_view keyword, std::string_view& rest) {
    if (!line.starts_with(keyword)) return false;
    // The keyword must end at a blank or at the line's end, so "titles" is not read as "title".
    if (line.size() > keyword.size() && line[keyword.size()] != ' ' && line[keyword.size()] != '\t') return false;
    rest = trim(line.substr(keyword.size()));
    return true;
}

std::optional<Status> shared_statement(const SourceLine& line, std::string& title, std::vector<std::string>* sections) {
    std::string_view rest;
    if (keyword_line(line.text, "title", rest)) {
        title = label_text(rest);
    } else if (sections && keyword_line(line.text, "section", rest)) {
        // Checked before adding, so 200 sections pass and the next one fails.
        if (sections->size() >= kMaxSections) return Status(too_many(line.number, "Abschnitte", kMaxSections));
        sections->push_back(label_text(rest));
    } else {
        return std::nullopt;
    }
    return ok_status();
}

std::string label_text(std::string_view raw) {
    std::string_view t = trim(raw);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = trim(t.substr(1, t.size() - 2));
    if (t.size() <= kMaxLabel) return decode_entities(t);
    // The limit counts bytes before entities are decoded. If byte 2000 continues a UTF-8
    // character, the cut moves back to where that character starts.
    std::size_t cut = kMaxLabel;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return decode_entities(t.substr(0, cut)) + "…";
}

Error too_many(int line, std::string_view what, std::size_t limit) {
    return syntax_error(line, "zu viele " + std::string(what) + " (höchstens " + std::to_string(limit) + ")");
}

}  // namespace qv
