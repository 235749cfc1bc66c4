// Reading and writing the frontmatter block: the small YAML subset the
// application writes itself, everything else carried through verbatim.
#include <string>

#include "store/lines.hpp"
#include "store/note.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

bool is_indented(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

bool is_comment(std::string_view line) {
    const std::string_view t = trim_start(line);
    return !t.empty() && t[0] == '#';
}

// A line made of "---" or "..." and nothing but spaces after it. Written
// bare inside the block, "---" or "..." would close the block early, so
// the writer adds one space to every such line of a Raw value and the
// reader takes it off again: "---" is written "--- ", "--- " is written
// "---  ", and each reads back as it was.
bool is_marker_line(std::string_view line) {
    if (line.size() < 3) return false;
    const std::string_view head = line.substr(0, 3);
    if (head != "---" && head != "...") return false;
    return line.find_first_not_of(' ', 3) == std::string_view::npos;
}

std::string_view unescape_marker_line(std::string_view line) {
    if (line.size() > 3 && is_marker_line(line)) line.remove_suffix(1);
    return line;
}

// The first ":" followed by a space, a tab or the end of the line.
std::size_t find_separator(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ':') continue;
        if (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t') return i;
    }
    return std::string_view::npos;
}

std::vector<std::string> parse_inline_list(std::string_view inner) {
    std::vector<std::string> items;
    std::string current;
    char quote = 0;
    auto finish = [&] {
        std::string item = yaml_unquote(current);
        if (!item.empty()) items.push_back(std::move(item));
        current.clear();
    };
    for (const char c : inner) {
        if (quote) {
            current += c;
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            current += c;
            quote = c;
        } else if (c == ',') {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    return items;
}

}  // namespace

namespace {

// A control character inside a double-quoted value (C0, DEL, and C1:
// U+0080-U+009F, among them the line break NEL) is written as "\u00XX" (as
// YAML reads it too), so that no line break or other control character ever
// stands in the file unescaped. The reader decodes exactly these escapes,
// and "\u005c" for a backslash that would otherwise start one, so that any
// other backslash means itself, as it always has here.
bool is_c1_code(unsigned v) { return v >= 0x80 && v <= 0x9F; }
bool is_escaped_code(unsigned v) { return v < 0x20 || v == 0x7F || v == 0x5C || is_c1_code(v); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code of a "\u00XX" escape at `i`, or -1.
int escape_at(std::string_view s, std::size_t i) {
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u' || s[i + 2] != '0' || s[i + 3] != '0') return -1;
    const int hi = hex_value(s[i + 4]), lo = hex_value(s[i + 5]);
    if (hi < 0 || lo < 0) return -1;
    const unsigned v = static_cast<unsigned>(hi * 16 + lo);
    return is_escaped_code(v) ? static_cast<int>(v) : -1;
}

// The length of the control character at `i` in UTF-8 text (1 for C0 and
// DEL, 2 for C1), or 0; its code in `code`.
std::size_t control_at(std::string_view s, std::size_t i, unsigned& code) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) {
        code = c;
        return 1;
    }
    if (c == 0xC2 && i + 1 < s.size() && is_c1_code(static_cast<unsigned char>(s[i + 1]))) {
        code = static_cast<unsigned char>(s[i + 1]);
        return 2;
    }
    return 0;
}

}  // namespace

std::string yaml_unquote(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) {
        const std::string_view inner = t.substr(1, t.size() - 2);
        const bool escapes = t.front() == '"';
        std::string out;
        out.reserve(inner.size());
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '"') {
                out += '"';
                ++i;
            } else if (const int code = escapes ? escape_at(inner, i) : -1; code >= 0) {
                if (is_c1_code(static_cast<unsigned>(code))) out += '\xC2';
                out += static_cast<char>(code);
                i += 5;
            } else {
                out += inner[i];
            }
        }
        return out;
    }
    return std::string(t);
}

std::string yaml_quote(std::string_view text) {
    static constexpr std::string_view kLeading = "[]{}#&*!|>'\"%@`,-?:";
    bool control = false;
    unsigned code = 0;
    for (std::size_t i = 0; i < text.size() && !control; ++i) control = control_at(text, i, code) > 0;
    bool quote = control || text.empty() || text.find(": ") != std::string_view::npos ||
                 text.find(" #") != std::string_view::npos ||
                 kLeading.find(text.front()) != std::string_view::npos || text.back() == ':' ||
                 trim(text).size() != text.size();
    if (!quote) return std::string(text);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t width = control_at(text, i, code);
        if (c == '"') {
            out += "\\\"";
        } else if (width > 0 || (c == '\\' && escape_at(text, i) >= 0)) {
            if (width == 0) code = c;
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xF];
            i += width > 1 ? width - 1 : 0;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::vector<FrontmatterEntry> parse_frontmatter(std::string_view text) {
    const std::vector<std::string_view> lines = split_lines(text);
    std::vector<FrontmatterEntry> entries;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string_view line = lines[i];
        if (is_blank(line) || is_comment(line)) {
            ++i;
            continue;
        }
        if (is_indented(line)) {
            if (!entries.empty()) {
                if (auto* raw = entries.back().value.as_raw()) {
                    raw->text += '\n';
                    raw->text += line;
                }
            }
            ++i;
            continue;
        }

        ++i;
        const std::size_t sep = find_separator(line);
        if (sep == std::string_view::npos) {
            entries.push_back({std::string(trim(line)), FrontmatterValue::text("")});
            continue;
        }
        FrontmatterEntry entry{std::string(trim(line.substr(0, sep))), FrontmatterValue::text("")};
        const std::string_view value = trim(line.substr(sep + 1));

        if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
            entry.value = FrontmatterValue::list(parse_inline_list(value.substr(1, value.size() - 2)));
        } else if (!value.empty() && (value.front() == '|' || value.front() == '>' || value.front() == '{')) {
            std::string raw(value);
            while (i < lines.size() && (is_blank(lines[i]) || is_indented(lines[i]))) {
                raw += '\n';
                raw += lines[i];
                ++i;
            }
            entry.value = FrontmatterValue::raw(std::move(raw));
        } else if (!value.empty()) {
            entry.value = FrontmatterValue::text(yaml_unquote(value));
        } else {
            // A block of lines below the key: a list when every line is an item.
            std::vector<std::string_view> block;
            std::vector<std::string> items;
            bool pure_list = true;
            while (i < lines.size()) {
                const std::string_view l = lines[i];
                if (is_blank(l)) {
                    ++i;
                    continue;
                }
                if (l[0] != ' ' && l[0] != '\t' && l[0] != '-') break;
                block.push_back(unescape_marker_line(l));
                const std::string_view t = trim(l);
                if (t == "-")
                    items.emplace_back();
                else if (starts_with(t, "- "))
                    items.push_back(yaml_unquote(t.substr(2)));
                else
                    pure_list = false;
                ++i;
            }
            if (block.empty()) {
                // stays an empty Text
            } else if (pure_list) {
                entry.value = FrontmatterValue::list(std::move(items));
            } else {
                std::string raw;
                for (std::size_t k = 0; k < block.size(); ++k) {
                    if (k) raw += '\n';
                    raw += block[k];
                }
                entry.value = FrontmatterValue::raw(std::move(raw));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string write_frontmatter(const std::vector<FrontmatterEntry>& entries) {
    std::string out;
    for (const FrontmatterEntry& e : entries) {
        out += e.key;
        if (const auto* t = e.value.as_text()) {
            out += ':';
            if (!t->text.empty()) {
                out += ' ';
                out += yaml_quote(t->text);
            }
            out += '\n';
        } else if (const auto* l = e.value.as_list()) {
            if (l->items.empty()) {
                out += ": []\n";
                continue;
            }
            out += ":\n";
            for (const std::string& item : l->items) {
                out += "  - ";
                out += yaml_quote(item);
                out += '\n';
            }
        } else if (const auto* r = e.value.as_raw()) {
            out += ':';
            const std::string& text = r->text;
            const bool below = !text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '-');
            out += below ? '\n' : ' ';
            std::size_t pos = 0;
            for (;;) {
                const std::size_t nl = text.find('\n', pos);
                const std::string_view line =
                    std::string_view(text).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
                out += line;
                if (is_marker_line(line)) out += ' ';
                if (nl == std::string::npos) break;
                out += '\n';
                pos = nl + 1;
            }
            out += '\n';
        }
    }
    return out;
}

}  // namespace qv
