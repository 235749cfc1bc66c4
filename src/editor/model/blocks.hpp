#pragma once
// The open note as blocks, and the editor's state inside the application record.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

struct MarkdownTable {
    std::vector<std::string> header;
    std::vector<std::string> align;
    std::vector<std::vector<std::string>> rows;
    bool operator==(const MarkdownTable&) const = default;

    // Without a final line break.
    std::string to_markdown() const;
    void add_column();
    // Never leaves fewer than one column.
    void remove_last_column();
};

struct EditorBlock {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Image {
        std::string line;  // as written; what is written back
        std::string alt;
        std::string target;
        bool operator==(const Image&) const = default;
    };
    struct Table {
        MarkdownTable table;
        bool operator==(const Table&) const = default;
    };
    struct Code {
        std::string opener;
        std::string body;
        std::string closer;
        bool operator==(const Code&) const = default;
    };
    std::variant<Text, Image, Table, Code> kind;
    bool operator==(const EditorBlock&) const = default;

    std::string to_markdown() const;
    bool is_text() const { return std::holds_alternative<Text>(kind); }
};

std::vector<EditorBlock> parse_blocks(std::string_view body);
std::string blocks_to_markdown(const std::vector<EditorBlock>& blocks);
// parse_blocks, then an empty text block when the list does not end with one.
std::vector<EditorBlock> parse_blocks_for_editor(std::string_view body);

std::string fence_language(std::string_view opener);
std::string code_fence_line(std::string_view old_opener, std::string_view language);
std::vector<std::string> split_table_row(std::string_view line);
std::vector<std::string> table_row_cells(std::string_view line, std::size_t count);
std::string escape_table_cell(std::string_view cell);
std::string new_table_markdown();
std::string leading_whitespace(std::string_view text);

// Where a press into the editor column puts the caret.
struct CaretTarget {
    enum class Kind { Text, Code, Cell, NewParagraph };
    Kind kind = Kind::Text;
    std::size_t block = 0;            // NewParagraph: the block it goes before
    std::size_t index = 0;            // Text, Code: the caret
    std::size_t row = 0, column = 0;  // Cell: the header is row 0

    bool operator==(const CaretTarget&) const = default;
};

// The tag chip being edited in the properties panel.
struct TagEditState {
    std::string text;
    std::size_t index = 0;
    bool focus_pending = false;
};

struct EditorState {
    std::optional<std::size_t> focused_block;
    std::optional<std::pair<std::size_t, std::size_t>> focus_request;  // block, character
    std::optional<std::size_t> mermaid_edit;
    std::vector<EditorBlock> blocks;
    std::string synced_body;
    // properties panel
    std::string new_tag_text;
    std::string new_property_text;
    std::optional<TagEditState> tag_edit;
    std::string raw_frontmatter_text;
    std::string raw_frontmatter_synced;

    std::optional<std::filesystem::path> open_note_path;
    std::uint64_t editor_generation = 0;
    bool typewriter = false;
    // A paragraph opened by a press into a gap whose neighbours are not text:
    // the block it goes before. It is drawn there but joins the blocks (and the
    // note) only once something is typed into it, and is gone when it loses
    // the focus empty.
    std::optional<std::size_t> new_paragraph;
    // While the new paragraph is the text last worked in (it had the focus,
    // and no text block has had it since): the block it goes before, kept
    // also once the paragraph has gone for losing the focus empty. Format
    // operations and image insertion act there.
    std::optional<std::size_t> paragraph_gap;
    // Where the last press into the column puts the caret. Applied in the next
    // frame, or, when a button took the press (`caret_waits`), only once text is
    // typed while no field has the focus, so that no keystroke is lost.
    std::optional<CaretTarget> caret_target;
    bool caret_waits = false;
    // A note was opened since the editor's scroll areas were last drawn: they
    // start at the top, with nothing kept from the note before.
    bool new_view = true;
};

// The text block that format operations and image insertion act on: the
// focused one, or else the last text block of the note.
std::optional<std::size_t> target_text_block(const EditorState& editor);

}  // namespace qv
