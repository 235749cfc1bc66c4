#pragma once
// The numbers around a code block: its lines, the gutter's digits and labels,
// and the key under which a rendered diagram of it is cached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Line feeds plus one: an empty body has one line.
std::size_t code_line_count(std::string_view body);
// Decimal digits of the line count, at least 2.
std::size_t code_line_digits(std::size_t line_count);
// "first" … "last", each right-aligned to `width` characters, joined with "\n".
std::string line_number_labels(std::size_t first, std::size_t last, std::size_t width);

// SipHash-1-3 of `data` under the all-zero 128-bit key.
std::uint64_t siphash13(std::string_view data);

// What a rendered diagram depends on: the source, the theme id and the display
// scale (hundredths of pixels per point, cut toward zero, clamped to 32 bits).
std::uint64_t mermaid_diagram_key(std::string_view source, std::string_view theme_id, float pixels_per_point);

}  // namespace qv
