#pragma once
// The editing core of the text field: cursors as character indices, edits on
// UTF-8 text, word boundaries and the undo history. No GUI.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A caret position: a character (code point) index. At a soft wrap the same index
// is both the end of one row and the start of the next; `prefer_prev_row` picks
// the end of the earlier row.
struct TextCursor {
    std::size_t index = 0;
    bool prefer_prev_row = false;
    bool operator==(const TextCursor&) const = default;
};

// Primary: where the caret is. Secondary: the other end of the selection.
struct CursorRange {
    TextCursor primary;
    TextCursor secondary;
    static CursorRange collapsed(std::size_t i) { return CursorRange{{i, false}, {i, false}}; }
    bool empty() const { return primary.index == secondary.index; }
    std::size_t start() const { return primary.index < secondary.index ? primary.index : secondary.index; }
    std::size_t end() const { return primary.index < secondary.index ? secondary.index : primary.index; }
    bool operator==(const CursorRange&) const = default;
};

// Character index → byte offset; an index beyond the end gives the end.
std::size_t byte_of_char(std::string_view text, std::size_t char_index);
// Byte offset (on a boundary) → character index.
std::size_t char_of_byte(std::string_view text, std::size_t byte_offset);

// Replaces characters [start, end) by `insert`; returns the index after the insertion.
std::size_t replace_chars(std::string& text, std::size_t start, std::size_t end, std::string_view insert);
std::string slice_chars(std::string_view text, std::size_t start, std::size_t end);

// Word boundaries over Unicode letters, digits and "_" (a word), white space and
// everything else (punctuation runs count as words of their own).
std::size_t prev_word_start(std::u32string_view text, std::size_t i);
std::size_t next_word_end(std::u32string_view text, std::size_t i);
// The run of the same class that holds position i (for double-click).
std::pair<std::size_t, std::size_t> word_at(std::u32string_view text, std::size_t i);

// Snapshots of the text with its cursor; consecutive typing merges into one step.
struct UndoHistory {
    struct Entry {
        std::string text;
        CursorRange cursor;
    };
    std::vector<Entry> undo;
    std::vector<Entry> redo;
    bool typing_open = false;  // the last step was typing and may absorb more
    std::size_t limit = 200;

    // Records the state before an edit. `typing` edits merge with an open typing step.
    void record(std::string_view before, CursorRange cursor, bool typing);
    // Ends merging, e.g. after a cursor move.
    void seal() { typing_open = false; }
    std::optional<Entry> take_undo(std::string_view current, CursorRange cursor);
    std::optional<Entry> take_redo(std::string_view current, CursorRange cursor);
    void clear() {
        undo.clear();
        redo.clear();
        typing_open = false;
    }
};

// Text from the clipboard as the field inserts it: valid UTF-8, "\r\n" as "\n";
// a single-line field gets its line breaks as spaces.
std::string clean_pasted_text(std::string_view clip, bool single_line);

}  // namespace qv
