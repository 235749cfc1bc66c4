// File-name stems made from titles, and the case-insensitive order of names.
#include <string>

#include "store/note.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

constexpr std::size_t kStemMaxChars = 80;
// Linux allows 255 bytes per name; this leaves room for a counter and an extension.
constexpr std::size_t kStemMaxBytes = 200;

bool is_forbidden(char32_t c) {
    switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
            return true;
        default:
            return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    }
}

// Splits at runs of white space and joins the pieces with single spaces.
std::string collapse_white_space(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool pending_space = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const char32_t c = next_code_point(s, i);
        if (is_white_space(c)) {
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        out.append(s.substr(start, i - start));
    }
    return out;
}

}  // namespace

std::string replace_forbidden_file_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = next_code_point(text, i);
        if (is_forbidden(c))
            out += ' ';
        else
            out.append(text.substr(start, i - start));
    }
    return out;
}

std::string file_stem_for_title(std::string_view title) {
    const std::string collapsed = collapse_white_space(replace_forbidden_file_chars(title));
    // Dots and white space at the ends are taken off until neither is left:
    // ". . . x" must not become the hidden name ". . x".
    std::string_view s = collapsed;
    for (;;) {
        const std::size_t before = s.size();
        while (!s.empty() && s.front() == '.') s.remove_prefix(1);
        while (!s.empty() && s.back() == '.') s.remove_suffix(1);
        s = trim(s);
        if (s.size() == before) break;
    }
    std::size_t cut = byte_offset_of_char(s, kStemMaxChars);
    if (cut > kStemMaxBytes) {
        cut = kStemMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    }
    s = s.substr(0, cut);
    if (s.empty()) return "Unbenannt";
    return std::string(s);
}

bool less_ignore_case(std::string_view a, std::string_view b) { return to_lower(a) < to_lower(b); }

}  // namespace qv
