#pragma once
// Recognising a body line that is a whole-line Markdown image: ![alt](target "title").
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct ImageLine {
    std::string alt;     // untrimmed, as written
    std::string target;  // link target, without title and angle brackets
    bool operator==(const ImageLine&) const = default;
};

std::optional<ImageLine> parse_image_line(std::string_view line);

}  // namespace qv
