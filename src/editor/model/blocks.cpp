/*
 * Cuts a note's Markdown body into text, image, table and code blocks and writes such blocks back
 * as Markdown. parse_blocks walks the lines once, gathers plain ones in a pending list and turns
 * that list into a single text block whenever a special block begins or the body ends.
 * blocks_to_markdown puts one line feed between blocks, which stands for the break that the line
 * split consumed. Text and image blocks return their lines as written, while a table is rebuilt
 * from its cells, so its spacing may change. The block functions hold no state; target_text_block
 * only reads the editor's.
 */
#include "editor/model/blocks.hpp"

#include "store/image_line.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// The number of pieces is the number of line feeds plus one: "a\n" gives "a" and "", and an empty
// body gives one empty line. This is how a final line break survives parsing and joining. The
// views point into `body`, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view body) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = body.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(body.substr(start));
            break;
        }
        lines.push_back(body.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// Only backticks may stand on the line, at least three, so "```cpp" opens a block but cannot close
// one.
bool is_closing_fence(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.size() < 3) return false;
    for (char c : t)
        if (c != '`') return false;
    return true;
}

// Colons at either end are optional, but a dash must remain between them: ":--:" passes, while
// "::" and an empty cell do not.
bool is_alignment_cell(std::string_view cell) {
    std::string_view t = trim(cell);
    if (t.empty()) return false;
    while (!t.empty() && t.front() == ':') t.remove_prefix(1);
    while (!t.empty() && t.back() == ':') t.remove_suffix(1);
    if (t.empty()) return false;
    for (char c : t)
        if (c != '-') return false;
    return true;
}

// The header line must begin with a pipe; the separator line only has to contain one. "--- | ---"
// therefore counts as a separator, but a bare "---" under a pipe line does not.
bool starts_table(std::string_view line, std::string_view next) {
    const std::string_view head = trim_start(line);
    if (head.empty() || head.front() != '|') return false;
    const std::string_view n = trim(next);
    if (n.empty() || n.find('|') == std::string_view::npos) return false;
    const auto cells = split_table_row(n);
    if (cells.empty()) return false;
    for (const auto& c : cells)
        if (!is_alignment_cell(c)) return false;
    return true;
}

bool is_table_row(std::string_view line) {
    const std::string_view t = trim_start(line);
    return !t.empty() && t.front() == '|';
}

// `to` is exclusive, so equal bounds give an empty string, as for a fence pair with no lines
// between.
std::string join(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += '\n';
        out.append(lines[i]);
    }
    return out;
}


}  // namespace

std::vector<EditorBlock> parse_blocks(std::string_view body) {
    const std::vector<std::string_view> lines = split_lines(body);
    std::vector<EditorBlock> blocks;
    std::vector<std::string_view> pending;
    // Set after a fence line that found no closing line. Until the next fence line flips it back,
    // everything stays plain text.
    bool open_fence = false;
    const auto flush = [&] {
        if (pending.empty()) return;
        blocks.push_back({EditorBlock::Text{join(pending, 0, pending.size())}});
        pending.clear();
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string_view line = lines[i];
        if (starts_with(trim_start(line), "```")) {
            if (!open_fence && i + 1 < lines.size()) {
                // The first line of bare backticks closes the block; lines in between are taken as
                // they are, even if they look like images or tables.
                std::size_t close = i + 1;
                while (close < lines.size() && !is_closing_fence(lines[close])) ++close;
                if (close < lines.size()) {
                    // Text gathered so far has to enter the list before the code block, or the two
                    // would change places in the note.
                    flush();
                    blocks.push_back(
                        {EditorBlock::Code{std::string(line), join(lines, i + 1, close), std::string(lines[close])}});
                    i = close + 1;
                    continue;
                }
            }
            // A fence without a partner is kept as text, so a block still being typed does not
            // lose its opener.
            pending.push_back(line);
            open_fence = !open_fence;
            ++i;
            continue;
        }
        // Image and table lines after an unclosed fence must not become blocks of their own, so
        // this test comes before theirs.
        if (open_fence) {
            pending.push_back(line);
            ++i;
            continue;
        }
        if (auto img = parse_image_line(line)) {
            flush();
            blocks.push_back({EditorBlock::Image{std::string(line), img->alt, img->target}});
            ++i;
            continue;
        }
        if (i + 1 < lines.size() && starts_table(line, lines[i + 1])) {
            MarkdownTable t;
            t.header = split_table_row(line);
            t.align = split_table_row(trim(lines[i + 1]));
            // The header sets the column count: with three header cells, two alignment cells gain
            // a "---" and a fourth is cut.
            t.align.resize(t.header.size(), "---");
            std::size_t r = i + 2;
            while (r < lines.size() && is_table_row(lines[r])) {
                t.rows.push_back(table_row_cells(lines[r], t.header.size()));
                ++r;
            }
            // Reading the rows does not touch the pending text, so flushing here still places it
            // before the table.
            flush();
            blocks.push_back({EditorBlock::Table{std::move(t)}});
            i = r;
            continue;
        }
        pending.push_back(line);
        ++i;
    }
    flush();
    return blocks;
}

std::vector<EditorBlock> parse_blocks_for_editor(std::string_view body) {
    std::vector<EditorBlock> blocks = parse_blocks(body);
    // The added block is joined with a line feed, so a body of one image line is written back with
    // a break at its end. Parsing that again already ends in an empty text block, so it does not
    // grow further.
    if (blocks.empty() || !blocks.back().is_text()) blocks.emplace_back();  // a Text block
    return blocks;
}

std::vector<std::string> split_table_row(std::string_view line) {
    std::string_view t = trim(line);
    // One outer pipe is dropped per side; otherwise "| a |" would give empty cells around "a".
    if (!t.empty() && t.front() == '|') t.remove_prefix(1);
    if (!t.empty() && t.back() == '|') t.remove_suffix(1);
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        // A pipe after a backslash belongs to the cell, and the backslash is kept in the cell's
        // text.
        if (c == '|' && !(i > 0 && t[i - 1] == '\\')) {
            cells.emplace_back(trim(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    // No separator follows the last cell, so it is added here; even an empty line yields one empty
    // cell.
    cells.emplace_back(trim(cell));
    return cells;
}

std::vector<std::string> table_row_cells(std::string_view line, std::size_t count) {
    std::vector<std::string> cells = split_table_row(line);
    // With a count of 2, "| a |" becomes "a" and "", and "| a | b | c |" keeps only "a" and "b".
    cells.resize(count);
    return cells;
}

std::string escape_table_cell(std::string_view cell) {
    // The order matters. Line feeds go first, since a row is a single line. Escaped pipes are then
    // reduced to plain ones before all are escaped, so `a\|b|c` becomes `a\|b\|c` and no backslash
    // is doubled.
    return replace_all(replace_all(replace_all(cell, "\n", " "), "\\|", "|"), "|", "\\|");
}

std::string MarkdownTable::to_markdown() const {
    std::string out = "|";
    for (const auto& c : header) out += " " + escape_table_cell(c) + " |";
    out += "\n|";
    for (const auto& c : align) {
        // An empty alignment cell would fail is_alignment_cell on the next parse, and the table
        // would turn into text.
        const std::string_view t = trim(c);
        out += " " + (t.empty() ? std::string("---") : std::string(t)) + " |";
    }
    for (const auto& row : rows) {
        out += "\n|";
        for (const auto& c : row) out += " " + escape_table_cell(c) + " |";
    }
    return out;
}

// Header, alignment and each row grow together, so the widths stay equal. The name uses the count
// before the push: three columns gain "Spalte 4".
void MarkdownTable::add_column() {
    header.push_back("Spalte " + std::to_string(header.size() + 1));
    align.push_back("---");
    for (auto& row : rows) row.emplace_back();
}

void MarkdownTable::remove_last_column() {
    if (header.size() < 2) return;
    header.pop_back();
    if (!align.empty()) align.pop_back();
    for (auto& row : rows)
        if (!row.empty()) row.pop_back();
}

std::string new_table_markdown() {
    MarkdownTable t;
    t.header = {"Spalte 1", "Spalte 2", "Spalte 3"};
    t.align = {"---", "---", "---"};
    t.rows = {{"", "", ""}, {"", "", ""}};
    return t.to_markdown();
}

std::string EditorBlock::to_markdown() const {
    struct Writer {
        std::string operator()(const Text& t) const { return t.text; }
        std::string operator()(const Image& i) const { return i.line; }
        std::string operator()(const Table& t) const { return t.table.to_markdown(); }
        std::string operator()(const Code& c) const {
            // A fence pair with no lines between has an empty body; the general form below would
            // put an empty line into it.
            if (c.body.empty()) return c.opener + "\n" + c.closer;
            return c.opener + "\n" + c.body + "\n" + c.closer;
        }
    };
    return std::visit(Writer{}, kind);
}

std::string blocks_to_markdown(const std::vector<EditorBlock>& blocks) {
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0) out += '\n';
        out += blocks[i].to_markdown();
    }
    return out;
}

std::string leading_whitespace(std::string_view text) {
    const std::string_view rest = trim_start(text);
    return std::string(text.substr(0, text.size() - rest.size()));
}

std::string fence_language(std::string_view opener) {
    std::string_view t = trim_start(opener);
    while (!t.empty() && t.front() == '`') t.remove_prefix(1);
    return std::string(trim(t));
}

// Indentation comes from the old opener and the rest is new: "  ```js" with "cpp" gives "
// ```cpp".
std::string code_fence_line(std::string_view old_opener, std::string_view language) {
    return leading_whitespace(old_opener) + "```" + std::string(trim(language));
}

std::optional<std::size_t> target_text_block(const EditorState& editor) {
    const auto& blocks = editor.blocks;
    // The stored index may be out of range or name another kind of block by now, so both are
    // checked before it is used.
    if (editor.focused_block && *editor.focused_block < blocks.size() && blocks[*editor.focused_block].is_text())
        return editor.focused_block;
    // Testing before the decrement lets the unsigned index reach 0 without wrapping and skips an
    // empty list.
    for (std::size_t i = blocks.size(); i-- > 0;)
        if (blocks[i].is_text()) return i;
    return std::nullopt;
}

}  // namespace qv
