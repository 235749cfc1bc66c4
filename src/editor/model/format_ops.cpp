/*
 * Applies Markdown formatting to a string in place and returns the selection or caret to show
 * afterwards. Selections are counted in characters while the string is edited in bytes, so each
 * operation converts its positions on entry and counts characters again for its result.
 * format_code falls back on toggle_wrap for a selection within one line, and format_line_prefix
 * relies on existing_line_prefix to recognise marks already there. Views into the text are valid
 * only until it is edited, so anything needed later is copied or counted first.
 */
#include "editor/model/format_ops.hpp"

#include <algorithm>
#include <array>

#include "editor/model/blocks.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Byte offset of the line break at or after `from`, or the end of the text.
std::size_t line_end_at(std::string_view text, std::size_t from) {
    const std::size_t nl = text.find('\n', std::min(from, text.size()));
    return nl == std::string_view::npos ? text.size() : nl;
}

// Byte offset just after the line break before `at`, or 0.
std::size_t line_start_at(std::string_view text, std::size_t at) {
    // Without this test `at - 1` would wrap around. A position on a line break belongs to the line
    // it ends: in "ab\ncd", 2 gives 0 and 3 gives 3.
    if (at == 0) return 0;
    const std::size_t nl = text.rfind('\n', at - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
}

}  // namespace

// `byte_offset` should lie on a character boundary; one past the end counts as the end.
std::size_t char_index_of(std::string_view text, std::size_t byte_offset) {
    return char_count(text.substr(0, std::min(byte_offset, text.size())));
}

// Removes the marks if the selection itself begins and ends with them, and adds them otherwise.
// Wrapping "b" in "a b" with "**" gives "a **b**" and selects 4 to 5, the "b" without its marks.
FormatSelection toggle_wrap(std::size_t start, std::size_t end, std::string& text, std::string_view prefix,
                            std::string_view suffix) {
    if (start > end) std::swap(start, end);
    const std::size_t s = byte_offset_of_char(text, start);
    const std::size_t e = byte_offset_of_char(text, end);
    // The start is limited to the text like the end, so that the returned
    // selection always lies inside the edited text.
    start = char_index_of(text, s);
    const std::string sel = text.substr(s, e - s);
    // The length test matters when prefix and suffix are the same: a lone "*" matches both, and
    // the length computed below would wrap below zero.
    if (starts_with(sel, prefix) && ends_with(sel, suffix) && sel.size() >= prefix.size() + suffix.size()) {
        const std::string inner = sel.substr(prefix.size(), sel.size() - prefix.size() - suffix.size());
        text.replace(s, e - s, inner);
        return {start, start + char_count(inner)};
    }
    std::string wrapped;
    wrapped.reserve(prefix.size() + sel.size() + suffix.size());
    wrapped.append(prefix).append(sel).append(suffix);
    text.replace(s, e - s, wrapped);
    const std::size_t p = char_count(prefix);
    return {start + p, start + p + char_count(sel)};
}

void insert_code_fence(std::string& text, std::size_t byte_offset) {
    text.insert(std::min(byte_offset, text.size()), "\n```\n\n```");
}

FormatSelection format_code(std::string& text, std::size_t start, std::size_t end) {
    if (start > end) std::swap(start, end);
    const std::size_t s = byte_offset_of_char(text, start);
    const std::size_t e = byte_offset_of_char(text, end);
    start = char_index_of(text, s);
    if (s == e) {
        // With nothing selected, the fence goes after the current line so that the line is not
        // split. The 5 skips the line feed, three backticks and another line feed, which puts the
        // caret on the empty line between the fences.
        const std::size_t q = line_end_at(text, s);
        insert_code_fence(text, q);
        return FormatSelection::caret(char_index_of(text, q) + 5);
    }
    std::string_view sel = std::string_view(text).substr(s, e - s);
    if (sel.find('\n') == std::string_view::npos) return toggle_wrap(start, end, text, "`", "`");
    // An opening fence must start its own line, so a selection beginning in mid-line needs a break
    // first.
    const std::string lead = (s > 0 && text[s - 1] != '\n') ? "\n" : "";
    while (!sel.empty() && sel.back() == '\n') sel.remove_suffix(1);
    // `sel` still points into `text`, so the replacement has to be complete before the text is
    // changed.
    std::string replacement = lead;
    replacement.append("```\n").append(sel).append("\n```");
    text.replace(s, e - s, replacement);
    return FormatSelection::caret(start + char_count(replacement));
}

// The task marks must be tried before "- ", which would otherwise match them and leave "[ ] "
// behind as content. The result is a view into `t`.
std::string_view existing_line_prefix(std::string_view t) {
    static constexpr std::array<std::string_view, 12> known = {"- [ ] ", "- [x] ", "- [X] ", "###### ",
                                                                "##### ",  "#### ",  "### ",   "## ",
                                                                "# ",      "- ",     "* ",     "> "};
    for (std::string_view p : known)
        if (starts_with(t, p)) return t.substr(0, p.size());
    std::size_t digits = 0;
    while (digits < t.size() && is_ascii_digit(t[digits])) ++digits;
    // Any run of digits counts, so "12. " is returned as four characters; "12.a" has no prefix.
    if (digits > 0 && starts_with(t.substr(digits), ". ")) return t.substr(0, digits + 2);
    return {};
}

// Works on the one line that holds `start`: its old mark is taken off and the new one put in
// front, so a quote can become a list item directly.
FormatSelection format_line_prefix(std::string& text, std::size_t start, LinePrefix kind, unsigned level) {
    const std::size_t s = byte_offset_of_char(text, start);
    const std::size_t ls = line_start_at(text, s);
    const std::size_t le = line_end_at(text, s);
    const std::string_view t = trim_start(std::string_view(text).substr(ls, le - ls));
    const std::string_view existing = existing_line_prefix(t);
    const std::string content(t.substr(existing.size()));

    std::string prefix;
    switch (kind) {
        case LinePrefix::Heading:
            // Markdown knows six levels; more marks would not make a heading.
            if (level > 0) prefix = std::string(std::min(level, 6u), '#') + " ";
            break;
        case LinePrefix::Task: prefix = "- [ ] "; break;
        case LinePrefix::BulletList: prefix = "- "; break;
        case LinePrefix::NumberedList: prefix = "1. "; break;
        case LinePrefix::Quote: prefix = "> "; break;
    }
    // Asking for the mark a line already has removes it: "## a" with level 2 becomes "a", with
    // level 3 "### a". Level 0 leaves the prefix empty and so just strips the mark.
    bool off = !prefix.empty() && prefix == existing;
    // The new prefix is "1. ", so the comparison above misses a line such as "7. a"; any number
    // counts as already numbered.
    if (kind == LinePrefix::NumberedList && existing.size() >= 2 && ends_with(existing, ". ") &&
        is_ascii_digit(existing[0]))
        off = true;
    // Ticked tasks differ from the "- [ ] " prefix but must switch off as well.
    if (kind == LinePrefix::Task && existing.size() >= 3 && starts_with(existing, "- [")) off = true;
    if (off) prefix.clear();

    const std::string line = prefix + content;
    text.replace(ls, le - ls, line);
    return FormatSelection::caret(char_index_of(text, ls) + char_count(line));
}

FormatSelection format_link(std::string& text, std::size_t start, std::size_t end) {
    if (start > end) std::swap(start, end);
    const std::size_t s = byte_offset_of_char(text, start);
    const std::size_t e = byte_offset_of_char(text, end);
    start = char_index_of(text, s);
    std::string label = text.substr(s, e - s);
    if (label.empty()) label = "Link";
    const std::size_t l = char_count(label);
    text.replace(s, e - s, "[" + label + "](https://)");
    return {start + l + 3, start + l + 11};
}

std::string mermaid_example_markdown() {
    return "```mermaid\n"
           "flowchart TD\n"
           "    A[Start] --> B{Entscheidung?}\n"
           "    B -->|Ja| C[Weiter]\n"
           "    B -->|Nein| D[Nochmal prüfen]\n"
           "    D --> B\n"
           "```";
}

FormatSelection insert_block_after_line(std::string& text, std::size_t start, InsertedBlock block) {
    const std::size_t s = byte_offset_of_char(text, start);
    start = char_index_of(text, s);
    const std::size_t q = line_end_at(text, s);
    switch (block) {
        case InsertedBlock::Table:
            // The break in front puts the table on its own line. The one behind leaves an empty
            // line, so a following line that starts with a pipe is not read as another row. The
            // caret needs no shift, as the insertion lies at or after it.
            text.insert(q, "\n" + new_table_markdown() + "\n");
            return FormatSelection::caret(start);
        case InsertedBlock::HorizontalRule:
            // The empty line is needed because Markdown reads "---" directly under text as a
            // heading underline. All six inserted characters are skipped, so the caret ends up
            // behind the rule.
            text.insert(q, "\n\n---\n");
            return FormatSelection::caret(char_index_of(text, q) + 6);
        case InsertedBlock::MermaidExample:
            text.insert(q, "\n" + mermaid_example_markdown() + "\n");
            return FormatSelection::caret(start);
    }
    return FormatSelection::caret(start);
}

}  // namespace qv
