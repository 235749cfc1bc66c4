#pragma once
// The layouter of a text block's field: the Markdown display formatting of the
// block's text, laid out with the app's fonts.
#include <string_view>

#include "editor/model/markdown_format.hpp"
#include "editor/text_field.hpp"
#include "editor/text_layout.hpp"

namespace qv {

TextLayout text_block_layouter(const MarkdownStyle& style, std::string_view text, float wrap_width);

// Field options that lay `text` out with `text_block_layouter`. The layout is
// cached while text, width and style stay the same; a cursor move counts only
// when it changes what the clean view hides.
void use_markdown_layouter(TextFieldOptions& options, const MarkdownStyle& style, std::string_view text);

}  // namespace qv
