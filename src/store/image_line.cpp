#include "store/image_line.hpp"

namespace qv {

std::optional<ImageLine> parse_image_line(std::string_view) { return {}; }

}  // namespace qv
