/*
 * Continues a list item after a line break and flips task boxes, working directly on the block's
 * text. Both edits turn a character index into a byte offset, find the surrounding line breaks and
 * look at the line behind its indentation. The marker for the next item comes from one parser,
 * which also gives the length needed to tell an empty item from a filled one.
 */
#include "editor/model/list_edit.hpp"

#include <cstdint>
#include <limits>

#include "store/text.hpp"

namespace qv {

namespace {

std::size_t indentation_length(std::string_view line) { return line.size() - trim_start(line).size(); }

// One more than the decimal number `digits`, or none when either does not fit 64 bits.
std::optional<std::uint64_t> successor(std::string_view digits) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t v = 0;
    for (char c : digits) {
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // True exactly when v * 10 + d would pass the maximum, so the test comes before the
        // multiplication can wrap.
        if (v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    if (v == max) return std::nullopt;
    return v + 1;
}

}  // namespace

std::optional<ListMarker> list_marker_of(std::string_view t) {
    // Tasks come before plain bullets because "- [x] " also starts with "- "; the next item always
    // gets an unticked box.
    if (t.size() >= 6 && (starts_with(t, "- [ ] ") || starts_with(t, "- [x] ") || starts_with(t, "- [X] ")))
        return ListMarker{"- [ ] ", 6};
    if (t.size() >= 2 && (starts_with(t, "- ") || starts_with(t, "* ") || starts_with(t, "+ ")))
        return ListMarker{std::string(t.substr(0, 2)), 2};
    std::size_t n = 0;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
    if (n > 0 && t.substr(n, 2) == ". ") {
        // A number that does not fit (or whose successor does not) starts over at 2.
        auto next = successor(t.substr(0, n));
        return ListMarker{(next ? std::to_string(*next) : std::string("2")) + ". ", n + 2};
    }
    return std::nullopt;
}

std::optional<std::size_t> continue_list(std::string& text, std::size_t cursor) {
    const std::size_t b = byte_offset_of_char(text, cursor);
    if (b == 0 || b > text.size() || text[b - 1] != '\n') return std::nullopt;
    const std::size_t line_end = b - 1;
    // At line_end 0 the subtraction would wrap and the search would cover the whole text, so an
    // empty first line is handled apart.
    const std::size_t nl = line_end == 0 ? std::string::npos : text.rfind('\n', line_end - 1);
    const std::size_t line_start = nl == std::string::npos ? 0 : nl + 1;
    std::string_view line = std::string_view(text).substr(line_start, line_end - line_start);
    const std::size_t indent = indentation_length(line);
    std::string_view t = line.substr(indent);
    auto marker = list_marker_of(t);
    if (!marker) return std::nullopt;
    if (!is_blank(t.substr(marker->own_length))) {
        // Copied into its own string before the insert, because `line` views `text` and may dangle
        // once that grows.
        std::string insert = std::string(line.substr(0, indent)) + marker->next;
        text.insert(b, insert);
        return cursor + char_count(insert);
    }
    // An empty item ends the list: its marker goes with the break just typed.
    text.erase(line_start, b - line_start);
    // Everything before line_start is untouched, so it can be counted after the erase: "a\n- \n"
    // with the cursor at 5 becomes "a\n" with the cursor at 2.
    return char_count(std::string_view(text).substr(0, line_start));
}

bool toggle_task_at(std::string& text, std::size_t at) {
    const std::size_t p = byte_offset_of_char(text, at);
    const std::size_t nl = p == 0 ? std::string::npos : text.rfind('\n', p - 1);
    const std::size_t line_start = nl == std::string::npos ? 0 : nl + 1;
    std::size_t line_end = text.find('\n', p);
    if (line_end == std::string::npos) line_end = text.size();
    std::string_view line = std::string_view(text).substr(line_start, line_end - line_start);
    const std::size_t indent = indentation_length(line);
    std::string_view t = line.substr(indent);
    if (t.size() < 5 || !(starts_with(t, "- [") || starts_with(t, "* [")) || t[4] != ']') return false;
    const std::size_t off = p - line_start;
    // For "- [ ]" without indentation, offsets 2 to 5 count as the box: before "[", on either side
    // of the state character, and after "]".
    if (off < indent + 2 || off > indent + 5) return false;
    char& box = text[line_start + indent + 3];
    box = box == ' ' ? 'x' : ' ';
    return true;
}

}  // namespace qv
