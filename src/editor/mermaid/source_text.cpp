#include "editor/mermaid/source_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "store/text.hpp"

namespace qv {

std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\'')))
        s = trim(s.substr(1, s.size() - 2));
    return std::string(s);
}

std::vector<std::string_view> split_outside_quotes(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    bool quoted = false;
    int depth = 0;
    std::size_t start = 0;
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

std::optional<double> read_number(std::string_view s) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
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

std::vector<SourceLine> without_accessibility_texts(const std::vector<SourceLine>& lines) {
    std::vector<SourceLine> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view t = lines[i].text;
        if (i > 0 && (t.starts_with("accTitle") || t.starts_with("accDescr"))) {
            if (t.starts_with("accDescr") && t.find(':') == std::string_view::npos && t.ends_with("{"))
                while (i + 1 < lines.size() && lines[i].text != "}") ++i;  // to the block's "}"
            continue;
        }
        out.push_back(lines[i]);
    }
    return out;
}

Status each_statement(const std::vector<SourceLine>& lines, const std::function<Status(const SourceLine&)>& statement) {
    std::vector<SourceLine> kept = without_accessibility_texts(lines);
    for (std::size_t i = 1; i < kept.size(); ++i)
        if (Status st = statement(kept[i]); !st) return st;
    return ok_status();
}

std::optional<std::string> front_matter_value(const std::vector<SourceLine>& front, std::string_view key) {
    std::optional<std::string> found;
    for (const auto& l : front) {
        std::string_view t = l.text;
        if (t.starts_with("- ")) t = trim(t.substr(2));
        std::size_t colon = t.find(':');
        if (colon == std::string_view::npos) continue;
        if (unquote(t.substr(0, colon)) != key) continue;
        std::string_view v = trim(t.substr(colon + 1));
        if (v.empty()) continue;  // a section heading
        bool quoted = v.front() == '"' || v.front() == '\'';
        if (quoted) {
            std::size_t close = v.find(v.front(), 1);
            v = close == std::string_view::npos ? v.substr(1) : v.substr(1, close - 1);
        } else if (std::size_t hash = v.find(" #"); hash != std::string_view::npos) {
            v = trim(v.substr(0, hash));  // a comment after the value
        }
        found = std::string(v);
    }
    return found;
}

bool front_matter_flag(const std::vector<SourceLine>& front, std::string_view key, bool fallback) {
    auto v = front_matter_value(front, key);
    if (!v) return fallback;
    std::string low = ascii_lower(*v);
    if (low == "true") return true;
    if (low == "false") return false;
    return fallback;
}

double front_matter_number(const std::vector<SourceLine>& front, std::string_view key, double fallback, double lo,
                           double hi) {
    auto v = front_matter_value(front, key);
    if (!v) return fallback;
    std::string_view text = *v;
    if (text.ends_with("px")) text.remove_suffix(2);
    auto n = read_number(text);
    return n ? std::clamp(*n, lo, hi) : fallback;
}

}  // namespace qv
