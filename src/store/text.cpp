/*
 * Decodes, encodes and searches UTF-8 held in plain byte strings. Decoding rests on one strict
 * check of a single sequence, which next_code_point wraps so that a bad byte yields U+FFFD and a
 * step of one; counting, conversion and trimming all step with it and so agree on where a
 * character begins. Encoding goes through append_utf8. Character classes and non-ASCII
 * lower-casing come from ICU. No function keeps state between calls.
 */
#include "store/text.hpp"

#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qv {

namespace {

// Length of a well-formed sequence starting at s[i], or 0.
std::size_t valid_sequence_length(std::string_view s, std::size_t i, char32_t* out) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        *out = c;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    // These bounds apply to the second byte alone; some lead bytes narrow them. E0 needs A0 or
    // more, since E0 80 would start an overlong form, and ED stops at 9F because ED A0 would start
    // the surrogate U+D800.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to s[i + len - 1]; a sequence cut off by the end
    // of the text counts as ill-formed.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char t = b(i + k);
        const unsigned char l = (k == 1) ? lo : 0x80;
        const unsigned char h = (k == 1) ? hi : 0xBF;
        if (t < l || t > h) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (t & 0x3F);
    }
    *out = cp;
    return len;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    char32_t cp;
    while (i < s.size()) {
        // Runs of ASCII, the bulk of most notes, eight bytes at a time.
        while (i + 8 <= s.size()) {
            std::uint64_t word;
            // Copied rather than read through a cast pointer, as `i` need not be aligned for a
            // 64-bit load.
            std::memcpy(&word, s.data() + i, 8);
            // A set top bit marks a non-ASCII byte somewhere in the eight; the code below then
            // steps up to it byte by byte.
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= s.size()) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = valid_sequence_length(s, i, &cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Can return more bytes than it was given, as one bad byte becomes the three bytes of U+FFFD. A
// cut-off E2 82 gives two replacements, because each byte fails by itself.
std::string to_valid_utf8(std::string_view s) {
    if (is_valid_utf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) append_utf8(out, next_code_point(s, i));
    return out;
}

// `i` must be below s.size(). It moves on by at least one byte even on bad input, which is what
// lets the callers' loops end.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    char32_t cp;
    const std::size_t n = valid_sequence_length(s, i, &cp);
    if (n == 0) {
        ++i;
        return 0xFFFD;
    }
    i += n;
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Surrogates fall in the three-byte range and would encode to ill-formed UTF-8, so they
        // are replaced first.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        append_utf8(out, 0xFFFD);
    }
}

std::string utf8_from_u32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append_utf8(out, c);
    return out;
}

std::u32string u32_from_utf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out += next_code_point(s, i);
    return out;
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0, i = 0;
    while (i < s.size()) {
        next_code_point(s, i);
        ++n;
    }
    return n;
}

// An `n` past the end gives s.size(): for "aä", 1 gives 1, while 2 and 5 both give 3.
std::size_t byte_offset_of_char(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (n > 0 && i < s.size()) {
        next_code_point(s, i);
        --n;
    }
    return i;
}

std::string take_chars(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, byte_offset_of_char(s, n)));
}

bool is_white_space(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }
bool is_letter(char32_t cp) { return u_isUAlphabetic(static_cast<UChar32>(cp)); }
bool is_digit(char32_t cp) { return u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER; }
bool is_alphanumeric(char32_t cp) { return is_letter(cp) || is_digit(cp); }

std::string to_lower(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return ascii_lower(s);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    // The root locale keeps the result independent of the user's language, such as the Turkish
    // rule for "I". The byte length may change: "İ" grows from two bytes to three.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Bytes from 0x80 up must match exactly, so "Ä" and "ä" differ. ASCII folding keeps the length,
// which makes the size check a valid early exit.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Decodes with a copy, so `i` stays on the first character that is not white space.
        std::size_t j = i;
        if (!is_white_space(next_code_point(s, j))) break;
        i = j;
    }
    return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
        // Step back to the start of the previous code point.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        // Decoding forward again proves that the bytes stepped over form one character: for "a"
        // followed by a stray 80, `start` lands on the "a" and `j` stops one short of `end`.
        std::size_t j = start;
        const char32_t cp = next_code_point(s, j);
        if (j != end) break;  // an ill-formed tail is not white space
        if (!is_white_space(cp)) break;
        end = start;
    }
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

bool is_blank(std::string_view s) { return trim_start(s).empty(); }

// Looking at bytes is enough: in well-formed text a byte below 0x80 is a whole character and C2 is
// always a lead byte.
bool has_control_char(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080-U+009F in UTF-8.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(s[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    // An empty `from` would match at every position without moving on, so the text is then copied
    // unchanged.
    while (!from.empty()) {
        const std::size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search resumes behind the match in the source, so inserted text is not searched
        // again: "aa" to "a" turns "aaaa" into "aa".
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
    // The size test must come first, or the subtraction would wrap and substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace qv
