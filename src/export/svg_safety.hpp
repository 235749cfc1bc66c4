#pragma once
// Whether an SVG file may be embedded into an export: well-formed, an svg root,
// nothing that runs (scripts, event handlers, animations of links) and nothing
// that reaches outside the picture (references other than "#..." fragments,
// style sheets, document types with their entities).
#include <string_view>

namespace qv {

// True when `bytes` parse as an SVG document with no root other than <svg>.
bool looks_like_svg(std::string_view bytes);

// True when `bytes` are an SVG document that is self-contained and script-free.
bool svg_is_self_contained(std::string_view bytes);

}  // namespace qv
