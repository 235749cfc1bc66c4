/*
 * Reads the settings a diagram carries in its own text into one flat map of dotted keys and blanks
 * them out of the body. Front matter goes through a small indentation-based reader, directives
 * through a lenient JSON-like one. Both write to the same map and directives come later, so a
 * directive wins over front matter for the same key. The body keeps its length and its line
 * breaks, which is what keeps later line numbers right.
 */
#include "editor/mermaid/diagram_config.hpp"

#include <charconv>
#include <cmath>
#include <vector>

#include "editor/mermaid/css_color.hpp"
#include "editor/mermaid/source_text.hpp"
#include "store/text.hpp"

namespace qv {

// The view points into the map's own string, so it is valid only until that entry changes or the
// map goes away.
std::optional<std::string_view> DiagramConfig::get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return std::string_view(it->second);
}

double DiagramConfig::number(std::string_view key, double fallback) const {
    auto v = get(key);
    return v ? read_px_number(*v).value_or(fallback) : fallback;
}

bool DiagramConfig::flag(std::string_view key, bool fallback) const {
    auto v = get(key);
    if (!v) return fallback;
    std::string low = ascii_lower(trim(*v));
    if (low == "true") return true;
    if (low == "false") return false;
    return fallback;
}

std::optional<std::string> DiagramConfig::color(std::string_view key) const {
    auto v = get(key);
    return v ? css_color(*v) : std::nullopt;
}

namespace {

struct RawLine {
    std::size_t begin = 0, end = 0;  // byte range in the source, without "\r\n"
};

std::vector<RawLine> raw_lines(std::string_view s) {
    std::vector<RawLine> out;
    std::size_t pos = 0;
    while (pos <= s.size()) {
        std::size_t nl = s.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? s.size() : nl;
        std::size_t stop = end > pos && s[end - 1] == '\r' ? end - 1 : end;
        out.push_back({pos, stop});
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return out;
}

// Blanks the bytes of lines [first, last] except their line breaks.
void blank_lines(std::string& body, const std::vector<RawLine>& lines, std::size_t first, std::size_t last) {
    // The ranges were taken from the source; they fit the body because it has the same length, and
    // writing one blank per byte keeps it so.
    for (std::size_t i = first; i <= last && i < lines.size(); ++i)
        for (std::size_t b = lines[i].begin; b < lines[i].end; ++b) body[b] = ' ';
}

// In double quotes a backslash escapes the next character, with n and t giving line break and tab;
// in single quotes a doubled quote stands for one, so 'it''s' gives it's. Text without a matching
// pair around it comes back trimmed but otherwise unchanged.
std::string unquote(std::string_view v) {
    v = trim(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        std::string out;
        char q = v.front();
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            if (q == '"' && v[i] == '\\' && i + 2 < v.size()) {
                char e = v[++i];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else if (q == '\'' && v[i] == '\'' && v[i + 1] == '\'') {
                out += '\'';
                ++i;
            } else {
                out += v[i];
            }
        }
        return out;
    }
    return std::string(v);
}

// The part of a YAML value before a comment (" #" outside quotes).
std::string_view without_comment(std::string_view v) {
    // A quote opens only at the start or after a blank, so the apostrophe in "don't # x" hides no
    // comment. "#" needs the same position: "a#b" stays whole, but an unquoted #f00 after "key: "
    // is a comment, so such a colour has to be quoted.
    char q = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (q) {
            if (c == q) q = 0;
        } else if (c == '"' || c == '\'') {
            if (i == 0 || v[i - 1] == ' ' || v[i - 1] == '\t') q = c;
        } else if (c == '#' && (i == 0 || v[i - 1] == ' ' || v[i - 1] == '\t')) {
            return v.substr(0, i);
        }
    }
    return v;
}

// Whether a quoted scalar that starts `v` is closed on this line.
bool quote_open(std::string_view v) {
    // True means the closing quote is still missing; empty or unquoted text gives false. In double
    // quotes the character behind a backslash is skipped, so an escaped quote does not close the
    // scalar.
    v = trim(v);
    if (v.empty() || (v.front() != '"' && v.front() != '\'')) return false;
    char q = v.front();
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (q == '"' && v[i] == '\\') {
            ++i;
            continue;
        }
        if (v[i] == q) return false;
    }
    return true;
}

// A small YAML subset: nested maps by indentation, plain and quoted scalars
// (quoted ones may run over several lines), comments; lists and block
// scalars are read past.
void read_yaml(std::string_view source, const std::vector<RawLine>& lines, std::size_t first, std::size_t last,
               DiagramConfig& cfg) {
    struct Level {
        std::size_t indent;
        std::string prefix;
    };
    // Holds the maps that enclose the current line, with indents rising towards the top. "config:"
    // at indent 0 pushes a level, "theme: dark" at indent 2 below it is stored as "config.theme",
    // and the next key at indent 0 pops the level again. The line at `last` is the closing "---"
    // and is not read.
    std::vector<Level> stack;
    std::size_t i = first;
    while (i < last) {
        std::string_view line = source.substr(lines[i].begin, lines[i].end - lines[i].begin);
        ++i;
        std::size_t indent = 0;
        while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
        std::string_view t = trim(without_comment(line.substr(indent)));
        if (t.empty() || t.starts_with("- ") || t == "-") continue;
        // A colon counts only before a blank or at the end, so a line such as "a:b" has no key and
        // is passed over.
        std::size_t colon = t.find(": ");
        if (colon == std::string_view::npos && t.ends_with(':')) colon = t.size() - 1;
        if (colon == std::string_view::npos || colon == 0) continue;
        std::string key = unquote(t.substr(0, colon));
        std::string_view value = trim(t.substr(colon + 1));
        while (!stack.empty() && stack.back().indent >= indent) stack.pop_back();
        std::string full = (stack.empty() ? std::string() : stack.back().prefix + ".") + key;
        if (value.empty()) {
            stack.push_back({indent, full});
            continue;
        }
        // The text is stored under its key, its lines joined by line breaks for "|" and by blanks
        // for ">". The first non-blank line indented no deeper than the key ends it and is left
        // for the outer loop, which is why `i` moves only after that test.
        if (value == "|" || value == ">" || value == "|-" || value == ">-") {
            std::string text;
            while (i < last) {
                std::string_view l = source.substr(lines[i].begin, lines[i].end - lines[i].begin);
                std::size_t in = 0;
                while (in < l.size() && (l[in] == ' ' || l[in] == '\t')) ++in;
                if (in <= indent && in < l.size()) break;
                if (!text.empty()) text += value.front() == '|' ? '\n' : ' ';
                text += trim(l);
                ++i;
            }
            cfg.values[full] = text;
            continue;
        }
        std::string joined(line.substr(indent));
        joined = std::string(trim(std::string_view(joined).substr(std::string_view(joined).find(':') + 1)));
        if (quote_open(joined)) {
            // Lines are joined with one blank until the quote closes or the block ends; unquoting
            // waits for that because it needs both quotes.
            while (i < last && quote_open(joined)) {
                joined += ' ';
                joined += trim(source.substr(lines[i].begin, lines[i].end - lines[i].begin));
                ++i;
            }
            cfg.values[full] = unquote(joined);
        } else {
            cfg.values[full] = unquote(value);
        }
    }
}

// JSON-like objects of a directive, lenient about quotes and bare words.
struct JsonReader {
    // All methods move the one cursor `p` forward through `s`. The reader owns neither the text
    // nor `cfg`, so both must outlive it.
    std::string_view s;
    std::size_t p = 0;
    DiagramConfig& cfg;

    void space() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
    }
    // Inside quotes a backslash makes the next character literal, so an escaped n gives a plain n
    // here, unlike in unquote. A bare word ends at a comma, a colon or a closing bracket, which is
    // left for the caller.
    std::string scalar() {
        space();
        std::string out;
        if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
            char q = s[p++];
            while (p < s.size() && s[p] != q) {
                if (s[p] == '\\' && p + 1 < s.size()) ++p;
                out += s[p++];
            }
            if (p < s.size()) ++p;
            return out;
        }
        while (p < s.size() && s[p] != ',' && s[p] != '}' && s[p] != ']' && s[p] != ':') out += s[p++];
        return std::string(trim(out));
    }
    // A value under `key`; nesting is bounded so that no source can exhaust the stack.
    void value(const std::string& key, int depth) {
        space();
        if (p >= s.size()) return;
        if (s[p] == '{') {
            ++p;
            object(key, depth + 1);
        } else if (s[p] == '[') {
            skip_array(depth + 1);
        } else {
            std::string v = scalar();
            if (!key.empty()) cfg.values[key] = v;
        }
    }
    // Starts behind the opening brace. Keys extend the prefix: under "config", the source {'pie':
    // {'textPosition': 0.5}} sets "config.pie.textPosition".
    void object(const std::string& prefix, int depth) {
        while (p < s.size()) {
            space();
            if (p >= s.size()) return;
            if (s[p] == '}') {
                ++p;
                return;
            }
            if (s[p] == ',') {
                ++p;
                continue;
            }
            // A stray "]" ends scalar() without moving `p`; comparing with the old place prevents
            // an endless loop.
            std::size_t before = p;
            std::string key = scalar();
            space();
            if (p < s.size() && s[p] == ':') {
                ++p;
                if (depth > 16) return;
                value(prefix.empty() ? key : prefix + "." + key, depth);
            }
            if (p == before) ++p;  // always move on
        }
    }
    void skip_array(int depth) {
        ++p;
        while (p < s.size() && s[p] != ']') {
            if (s[p] == '[' && depth < 16) {
                skip_array(depth + 1);
                continue;
            }
            ++p;
        }
        if (p < s.size()) ++p;
    }
};

void read_directive(std::string_view text, DiagramConfig& cfg) {
    // text: what stands between "%%{" and "}%%"
    text = trim(text);
    std::size_t colon = text.find(':');
    std::string_view name = trim(text.substr(0, colon));
    if (colon == std::string_view::npos) return;  // "wrap" and other bare words
    if (name != "init" && name != "initialize" && name != "config") return;
    // The prefix "config" puts these keys beside those of a front-matter "config:" map, so
    // {'theme': 'dark'} also lands in "config.theme".
    JsonReader r{text.substr(colon + 1), 0, cfg};
    r.value("config", 0);
}

}  // namespace

Result<ConfiguredSource> read_diagram_config(std::string_view source) {
    ConfiguredSource out;
    out.body = std::string(source);
    std::vector<RawLine> lines = raw_lines(source);
    auto text_of = [&](std::size_t i) { return trim(source.substr(lines[i].begin, lines[i].end - lines[i].begin)); };

    std::size_t first = 0;
    while (first < lines.size() && text_of(first).empty()) ++first;
    if (first < lines.size() && text_of(first) == "---") {
        std::size_t close = first + 1;
        while (close < lines.size() && text_of(close) != "---") ++close;
        if (close >= lines.size())
            return Error{"Zeile " + std::to_string(first + 1) + ": „---“ erwartet (Ende des Kopfbereichs)"};
        read_yaml(source, lines, first + 1, close, out.config);
        blank_lines(out.body, lines, first, close);
        first = close + 1;
    }
    // Directives: from a line starting with "%%{" to the "}%%" that closes it.
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::string_view t = text_of(i);
        if (!t.starts_with("%%{")) continue;
        // `t` is a view into `source`, so the pointer difference is its offset there; the 3 skips
        // "%%{".
        std::size_t from = static_cast<std::size_t>(t.data() - source.data()) + 3;
        std::size_t close = source.find("}%%", from);
        std::size_t last = i;
        // An unclosed directive takes everything up to the end of the source.
        if (close == std::string_view::npos) {
            last = lines.size() - 1;
            close = source.size();
        } else {
            while (last + 1 < lines.size() && lines[last + 1].begin <= close) ++last;
        }
        read_directive(source.substr(from, close - from), out.config);
        blank_lines(out.body, lines, i, last);
        i = last;
    }
    return out;
}

}  // namespace qv
