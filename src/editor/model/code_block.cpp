/*
 * Computes the figures for a code block's gutter and a hash that identifies a rendered diagram.
 * The line count can be passed to code_line_digits, whose result suits the label width.
 * mermaid_diagram_key packs its inputs into one byte string and hashes it with siphash13. Nothing
 * here keeps state, so equal inputs give equal results.
 */
#include "editor/model/code_block.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

std::size_t code_line_count(std::string_view body) {
    return static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1;
}

// 7 and 99 both give 2, 100 gives 3; the minimum keeps the gutter from widening at the tenth line.
std::size_t code_line_digits(std::size_t line_count) {
    std::size_t digits = 1;
    for (std::size_t n = line_count; n >= 10; n /= 10) ++digits;
    return std::max<std::size_t>(digits, 2);
}

// From 9 to 10 with width 3 the result is "  9\n 10". A `first` above `last` gives an empty
// string, and numbers wider than `width` are not cut.
std::string line_number_labels(std::size_t first, std::size_t last, std::size_t width) {
    std::string out;
    for (std::size_t n = first; n <= last; ++n) {
        const std::string number = std::to_string(n);
        if (n != first) out += '\n';
        if (number.size() < width) out.append(width - number.size(), ' ');
        out += number;
        if (n == last) break;  // `last` may be the largest value
    }
    return out;
}

namespace {

// `b` must lie between 1 and 63, since a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t v0 = 0x736f6d6570736575ULL;
    std::uint64_t v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL;
    std::uint64_t v3 = 0x7465646279746573ULL;
    void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

}  // namespace

std::uint64_t siphash13(std::string_view data) {
    SipState s;
    const std::size_t whole = data.size() / 8 * 8;
    // Going through unsigned char stops bytes from 0x80 up from being sign-extended over the rest
    // of the word.
    auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])); };
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        for (int k = 0; k < 8; ++k) m |= byte(i + static_cast<std::size_t>(k)) << (8 * k);
        s.compress(m);
    }
    // The low byte of the length fills the top byte, and up to seven leftover bytes go below it.
    // For 10 bytes, the last two land at bits 0 and 8.
    std::uint64_t last = static_cast<std::uint64_t>(data.size() & 0xff) << 56;
    for (std::size_t i = whole; i < data.size(); ++i) last |= byte(i) << (8 * (i - whole));
    s.compress(last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t mermaid_diagram_key(std::string_view source, std::string_view theme_id, float pixels_per_point) {
    std::string bytes;
    bytes.reserve(source.size() + theme_id.size() + 6);
    bytes.append(source);
    // The byte 0xff does not occur in valid UTF-8, so it marks where the source ends and the theme
    // begins.
    bytes += '\xff';
    bytes.append(theme_id);
    bytes += '\xff';
    // 1.5 becomes 150. Converting NaN or an out-of-range double to an integer is undefined, hence
    // the tests before the cast.
    const double scaled = std::trunc(static_cast<double>(pixels_per_point) * 100.0);
    std::uint32_t scale = 0;
    if (std::isnan(scaled) || scaled <= 0.0) scale = 0;
    else if (scaled >= 4294967295.0) scale = 4294967295u;
    else scale = static_cast<std::uint32_t>(scaled);
    // Shifting out the low byte first makes the key independent of the machine's byte order.
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>((scale >> (8 * k)) & 0xff);
    return siphash13(bytes);
}

}  // namespace qv
