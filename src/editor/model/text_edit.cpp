/*
 * Edits UTF-8 text by character index: replace_chars and slice_chars turn their indices into byte
 * offsets and then work on the bytes. The word functions take UTF-32 text, where one element is
 * one character, and find boundaries by comparing character classes. UndoHistory keeps two stacks
 * of whole-text snapshots; record stores the state before an edit, and undo and redo push the
 * current state on the opposite stack.
 */
#include "editor/model/text_edit.hpp"

#include "store/text.hpp"

namespace qv {

std::size_t byte_of_char(std::string_view text, std::size_t char_index) {
    return byte_offset_of_char(text, char_index);
}

std::size_t char_of_byte(std::string_view text, std::size_t byte_offset) {
    if (byte_offset > text.size()) byte_offset = text.size();
    return char_count(text.substr(0, byte_offset));
}

std::size_t replace_chars(std::string& text, std::size_t start, std::size_t end, std::string_view insert) {
    if (end < start) std::swap(start, end);
    std::size_t b0 = byte_of_char(text, start);
    // Both offsets are taken before the text changes. In "äöü", characters 1 to 2 are bytes 2 to
    // 4, since each letter takes two bytes.
    std::size_t b1 = byte_of_char(text, end);
    text.replace(b0, b1 - b0, insert);
    return start + char_count(insert);
}

std::string slice_chars(std::string_view text, std::size_t start, std::size_t end) {
    if (end < start) std::swap(start, end);
    std::size_t b0 = byte_of_char(text, start);
    std::size_t b1 = byte_of_char(text, end);
    return std::string(text.substr(b0, b1 - b0));
}

namespace {
int char_class(char32_t c) {
    if (is_white_space(c)) return 0;
    if (is_alphanumeric(c) || c == U'_') return 1;
    return 2;
}
}  // namespace

// White space before `i` is skipped first, then one run of a single class. In "foo, bar", index 5
// goes to 3, the start of the comma's run, and from there to 0.
std::size_t prev_word_start(std::u32string_view t, std::size_t i) {
    if (i > t.size()) i = t.size();
    while (i > 0 && char_class(t[i - 1]) == 0) --i;
    if (i == 0) return 0;
    int c = char_class(t[i - 1]);
    while (i > 0 && char_class(t[i - 1]) == c) --i;
    return i;
}

std::size_t next_word_end(std::u32string_view t, std::size_t i) {
    if (i > t.size()) i = t.size();
    while (i < t.size() && char_class(t[i]) == 0) ++i;
    if (i == t.size()) return i;
    int c = char_class(t[i]);
    while (i < t.size() && char_class(t[i]) == c) ++i;
    return i;
}

std::pair<std::size_t, std::size_t> word_at(std::u32string_view t, std::size_t i) {
    if (t.empty()) return {0, 0};
    if (i >= t.size()) i = t.size() - 1;
    // A position on a line break uses the character before it, so a double click at the end of a
    // line picks its last run.
    if (t[i] == U'\n' && i > 0) --i;
    int c = char_class(t[i]);
    std::size_t a = i, b = i + 1;
    while (a > 0 && t[a - 1] != U'\n' && char_class(t[a - 1]) == c) --a;
    while (b < t.size() && t[b] != U'\n' && char_class(t[b]) == c) ++b;
    return {a, b};
}

void UndoHistory::record(std::string_view before, CursorRange cursor, bool typing) {
    redo.clear();
    // Merged typing stores nothing: undo has to return to the snapshot from before the first
    // keystroke. Redo is cleared even then, as it no longer follows from the text.
    if (typing && typing_open && !undo.empty()) return;
    undo.push_back(Entry{std::string(before), cursor});
    if (undo.size() > limit) undo.erase(undo.begin());
    typing_open = typing;
}

std::optional<UndoHistory::Entry> UndoHistory::take_undo(std::string_view current, CursorRange cursor) {
    // Typing after an undo must start a step of its own.
    typing_open = false;
    if (undo.empty()) return std::nullopt;
    Entry e = std::move(undo.back());
    undo.pop_back();
    redo.push_back(Entry{std::string(current), cursor});
    return e;
}

std::optional<UndoHistory::Entry> UndoHistory::take_redo(std::string_view current, CursorRange cursor) {
    typing_open = false;
    if (redo.empty()) return std::nullopt;
    Entry e = std::move(redo.back());
    redo.pop_back();
    undo.push_back(Entry{std::string(current), cursor});
    return e;
}

std::string clean_pasted_text(std::string_view clip, bool single_line) {
    std::string v = to_valid_utf8(clip);
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The "\n" of the pair is handled in the next round, so a single-line field gets one space
        // for it, not two.
        if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') continue;
        if (single_line && (v[i] == '\n' || v[i] == '\r')) {
            out.push_back(' ');
            continue;
        }
        out.push_back(v[i]);
    }
    return out;
}

}  // namespace qv
