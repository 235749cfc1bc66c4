#pragma once
// Relative link targets in notes (mostly images, such as ../Bilder/Bild%201.png):
// encoding and decoding, links that are never touched, and lexical path
// arithmetic. Pure functions; nothing here looks at the disk.
#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// Decodes exactly "%20", "%28", "%29" and "%25" (in that order, so "%2520"
// gives "%20"); every other "%" sequence stays.
std::string percent_decode_link(std::string_view target);

// Encodes "%", space, "(" and ")"; percent_decode_link gives the text back.
std::string percent_encode_link(std::string_view text);

// True for targets that are left exactly as written: web, mail, data and file
// addresses, anchors ("#..."), absolute paths ("/...") and Windows drive paths
// (containing ":\"). False for the empty target.
bool is_external_link(std::string_view target);

// Resolves "." and ".." lexically. A ".." with nothing left to remove (at the
// start of a relative path or right after the root) is dropped, so the result
// never climbs above its start.
std::filesystem::path normalize_path(const std::filesystem::path& path);

// The "/"-separated relative text that leads from `from_folder` to `target`
// (both normalised first); empty when they are the same.
std::string relative_path_between(const std::filesystem::path& from_folder,
                                  const std::filesystem::path& target);

// Re-bases every relative link target "](target)" of `text` written against
// `old_folder` so that it reaches the same file from `new_folder`. Empty and
// external targets, targets holding a line feed, and a "](" without a ")" are
// copied as they are, as is a double-quoted title after the path. When
// `keep_inside` is given, targets that resolve inside that folder are left as
// they are too (a folder move: what moved along keeps its relative place).
std::string rewrite_relative_links(std::string_view text, const std::filesystem::path& old_folder,
                                   const std::filesystem::path& new_folder,
                                   const std::filesystem::path* keep_inside = nullptr);

}  // namespace qv
