#pragma once
// Reading the pieces of a diagram line: quoted or bare texts, comma lists,
// numbers as Mermaid writes them, and the settings of a front-matter block.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

// The text without one pair of surrounding double quotes, trimmed.
std::string unquote(std::string_view s);

// Splits at `sep` outside double quotes and brackets; each piece trimmed.
std::vector<std::string_view> split_outside_quotes(std::string_view s, char sep);

// A number such as "12", "-3.4", "+1.3" or ".98"; none for anything else
// (including infinities and NaN).
std::optional<double> read_number(std::string_view s);

// The first word of `s` (up to a blank) and the rest, trimmed.
std::pair<std::string_view, std::string_view> first_word(std::string_view s);

// The lines without the accessibility texts ("accTitle: …", "accDescr: …"
// and "accDescr { … }" blocks); the header line stays.
std::vector<SourceLine> without_accessibility_texts(const std::vector<SourceLine>& lines);

// Hands each line after the header to `statement`, in order, leaving out the
// accessibility texts; the first error stops and is given back.
Status each_statement(const std::vector<SourceLine>& lines, const std::function<Status(const SourceLine&)>& statement);

// "key: value" settings of a front-matter block, looked up by the key's last
// name ("showBranches" finds "gitGraph: / showBranches: false"); the value
// without its quotes. The last line with that key wins.
std::optional<std::string> front_matter_value(const std::vector<SourceLine>& front, std::string_view key);
bool front_matter_flag(const std::vector<SourceLine>& front, std::string_view key, bool fallback);
// A number, limited to [lo, hi]; `fallback` when absent or unreadable.
double front_matter_number(const std::vector<SourceLine>& front, std::string_view key, double fallback, double lo,
                           double hi);

}  // namespace qv
