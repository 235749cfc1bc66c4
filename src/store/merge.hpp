#pragma once
// Three-way merge of texts by lines: two texts that both grew from one base,
// joined into one that holds the changes of both.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The merge of `ours` and `theirs`, both changed from `base`, or none when
// their changes touch the same lines of the base: both replace or remove a
// line, both insert at the same place, or one inserts next to or inside lines
// the other changes. Changes made alike on both sides count once. Lines end
// at "\n", which belongs to the line; a last line without it is a line too.
std::optional<std::string> merge_lines(std::string_view base, std::string_view ours, std::string_view theirs);

}  // namespace qv
