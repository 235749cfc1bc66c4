#pragma once
// The text edits behind the format commands: inline marks wrapped around or
// taken off a selection, line prefixes (headings, tasks, lists, quotes) set or
// toggled off, links, code and inserted blocks. Selections are character
// indices (code points) into UTF-8 text; an index past the end counts as the
// end. No GUI.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// A selection after an edit: the caret stands at `end`, the other end of the
// selection at `start`; both equal for a collapsed cursor.
struct FormatSelection {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const FormatSelection&) const = default;
    static FormatSelection caret(std::size_t i) { return {i, i}; }
};

// Number of characters before byte offset `byte_offset`; an offset past the end counts as the end.
std::size_t char_index_of(std::string_view text, std::size_t byte_offset);

// Takes `prefix` and `suffix` off the selection [start, end) when it begins and
// ends with them, else puts them around it. Returns the selection of the
// wrapped or unwrapped words.
FormatSelection toggle_wrap(std::size_t start, std::size_t end, std::string& text, std::string_view prefix,
                            std::string_view suffix);

// Inserts the empty fence "\n```\n\n```" at `byte_offset` (on a character boundary).
void insert_code_fence(std::string& text, std::size_t byte_offset);

// Inline code for a selection within one line, a fence around a selection of
// several lines, an empty fence after the current line without a selection.
FormatSelection format_code(std::string& text, std::size_t start, std::size_t end);

// What a line operation puts before the line holding the selection start.
enum class LinePrefix { Heading, Task, BulletList, NumberedList, Quote };

// The prefix a line already has (after its indentation), as the line
// operations recognise it; empty when it has none.
std::string_view existing_line_prefix(std::string_view trimmed_line);

// Replaces the indentation and existing prefix of the line holding `start` by
// the new prefix, or by nothing when that prefix is already there. `level`
// counts for headings only (0: normal text). The caret goes to the line's end.
FormatSelection format_line_prefix(std::string& text, std::size_t start, LinePrefix kind, unsigned level = 0);

// "[label](https://)" in place of the selection, with "https://" selected.
FormatSelection format_link(std::string& text, std::size_t start, std::size_t end);

// Blocks inserted after the line holding `start` (or appended at the end).
enum class InsertedBlock { Table, HorizontalRule, MermaidExample };
FormatSelection insert_block_after_line(std::string& text, std::size_t start, InsertedBlock block);

// The example diagram of the insert menu, seven lines without a final line break.
std::string mermaid_example_markdown();

}  // namespace qv
