/*
 * Classifies link and picture targets by their scheme or path form and extracts the bytes of data:
 * images. The checks first pass the target through browser_url_text, so they judge the text as a
 * browser would read it, not as it was typed. The scheme tests build on url_scheme, which returns
 * lower case, and so compare with lower-case names.
 */
#include "export/url_rules.hpp"

#include "store/text.hpp"

namespace qv {

namespace {

// Takes unsigned char because bytes from 0x80 up could be negative as plain char and would count
// as spaces.
bool is_c0_or_space(unsigned char c) { return c <= 0x20; }
bool is_ascii_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Collects six bits per character and emits a byte once eight are there. "TWE=" gives "Ma" and the
// two bits left over are dropped. Both the standard and the URL alphabet are accepted, and padding
// may be absent.
std::optional<std::string> base64_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else if (c == '=') {
            padding = true;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        else return std::nullopt;
        if (padding) return std::nullopt;  // data after "="
        // Old bits shift out at the top of the unsigned value; the mask below picks the current
        // byte.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace

// Trims controls and spaces at both ends and drops tabs and line breaks inside, as URL parsers in
// browsers do. Spaces inside stay.
std::string browser_url_text(std::string_view target) {
    std::size_t begin = 0, end = target.size();
    while (begin < end && is_c0_or_space(static_cast<unsigned char>(target[begin]))) ++begin;
    while (end > begin && is_c0_or_space(static_cast<unsigned char>(target[end - 1]))) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        char c = target[i];
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

// The scheme without its colon, or empty if there is none. "notes/a:b" stops at the slash and has
// none, while "C:\x" gives "c".
std::string url_scheme(std::string_view target) {
    const std::string url = browser_url_text(target);
    if (url.empty() || !is_ascii_alpha(static_cast<unsigned char>(url[0]))) return {};
    for (std::size_t i = 1; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':') return ascii_lower(std::string_view(url).substr(0, i));
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

bool is_forbidden_url(std::string_view target) {
    const std::string scheme = url_scheme(target);
    if (scheme == "javascript" || scheme == "vbscript" || scheme == "file") return true;
    if (scheme != "data") return false;
    // Compared in lower case, since the scheme and media type ignore case.
    return !starts_with(ascii_lower(browser_url_text(target)), "data:image/");
}

bool is_web_url(std::string_view target) {
    const std::string scheme = url_scheme(target);
    return scheme == "http" || scheme == "https";
}

bool is_absolute_local_path(std::string_view target) {
    const std::string url = browser_url_text(target);
    if (url.empty()) return false;
    if (url[0] == '/' || url[0] == '\\') return true;
    // The length test comes first because url[2] is read. "C:/a" counts as absolute, "C:a" does
    // not.
    return url.size() >= 3 && is_ascii_alpha(static_cast<unsigned char>(url[0])) && url[1] == ':' &&
           (url[2] == '\\' || url[2] == '/');
}

std::optional<std::string> data_image_bytes(std::string_view target) {
    const std::string url = browser_url_text(target);
    if (!starts_with(ascii_lower(url), "data:image/")) return std::nullopt;
    const std::size_t comma = url.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string header = ascii_lower(std::string_view(url).substr(0, comma));
    const std::string_view payload = std::string_view(url).substr(comma + 1);
    // Percent escapes are undone first, as padding may arrive as "%3D". Undecodable Base64 gives
    // nullopt.
    if (header.size() >= 7 && header.ends_with(";base64")) return base64_decode(percent_decode_all(payload));
    return percent_decode_all(payload);
}

// Decodes in one pass, so "%2541" becomes "%41" and not "A". An incomplete or non-hex escape is
// copied as it stands, and "+" is not turned into a space.
std::string percent_decode_all(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace qv
