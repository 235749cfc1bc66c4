/*
 * Takes the text of diagram statements apart without keeping state between calls. The splitting
 * helpers return trimmed views into the caller's text, which must outlive them, while unquote
 * returns a copy. The number readers accept a value only when the whole trimmed text is one finite
 * number.
 */
#include "editor/mermaid/source_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "store/text.hpp"

namespace qv {

std::string unquote(std::string_view s) {
    s = trim(s);
    // Single quotes come off as well, but both ends must match.
    if (s.size() >= 2 && ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\'')))
        s = trim(s.substr(1, s.size() - 2));
    return std::string(s);
}

std::vector<std::string_view> split_outside_quotes(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    bool quoted = false;
    int depth = 0;
    std::size_t start = 0;
    // i runs one past the last character so that the final piece is stored by the same code; an
    // empty text gives one empty piece. With a comma, "a,(b,c),d" gives "a", "(b,c)" and "d".
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size()) {
            char c = s[i];
            if (c == '"') quoted = !quoted;
            if (quoted) continue;
            if (c == '(' || c == '[' || c == '{') ++depth;
            if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
            if (c != sep || depth > 0) continue;
        }
        out.push_back(trim(s.substr(start, i - start)));
        start = i + 1;
    }
    return out;
}

std::optional<double> read_px_number(std::string_view s) {
    s = trim(s);
    if (s.ends_with("px")) s.remove_suffix(2);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> read_number(std::string_view s) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // After the one sign taken off above, only a digit or a point may follow, which refuses "--5",
    // "inf" and "nan" before from_chars sees them.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.')) return std::nullopt;
    std::string text(s);
    if (text.front() == '.') text.insert(text.begin(), '0');
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::pair<std::string_view, std::string_view> first_word(std::string_view s) {
    s = trim(s);
    std::size_t k = 0;
    while (k < s.size() && s[k] != ' ' && s[k] != '\t') ++k;
    return {s.substr(0, k), trim(s.substr(k))};
}

Status each_statement(const std::vector<SourceLine>& lines, const std::function<Status(const SourceLine&)>& statement) {
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (Status st = statement(lines[i]); !st) return st;
    return ok_status();
}

}  // namespace qv
