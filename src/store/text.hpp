#pragma once
// UTF-8 and Unicode character classes. White space, letters and digits are the
// Unicode properties; lower-casing is ICU's full mapping in the root locale.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// True when `s` is well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view s);
// Replaces every ill-formed sequence with U+FFFD.
std::string to_valid_utf8(std::string_view s);

// Decodes the code point at byte offset `i` of valid or invalid UTF-8 and moves
// `i` past it; an ill-formed byte decodes as U+FFFD and advances one byte.
char32_t next_code_point(std::string_view s, std::size_t& i);
void append_utf8(std::string& out, char32_t cp);
std::string utf8_from_u32(std::u32string_view s);
std::u32string u32_from_utf8(std::string_view s);
// Number of code points.
std::size_t char_count(std::string_view s);
// Byte offset of the code point with index `n` (or s.size()).
std::size_t byte_offset_of_char(std::string_view s, std::size_t n);
// The first `n` code points.
std::string take_chars(std::string_view s, std::size_t n);

bool is_white_space(char32_t cp);  // Unicode White_Space
bool is_letter(char32_t cp);       // Unicode Alphabetic
bool is_digit(char32_t cp);        // general category Nd
bool is_alphanumeric(char32_t cp);

std::string to_lower(std::string_view s);  // full Unicode lower-casing
std::string ascii_lower(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

std::string_view trim(std::string_view s);  // Unicode white space at both ends
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
bool is_blank(std::string_view s);  // empty or only Unicode white space
// True when the text holds a control character (U+0000-U+001F, U+007F-U+009F).
bool has_control_char(std::string_view s);

bool starts_with(std::string_view s, std::string_view prefix);
// Every occurrence of `from` (not empty) replaced by `to`, left to right.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);
bool ends_with(std::string_view s, std::string_view suffix);

}  // namespace qv
