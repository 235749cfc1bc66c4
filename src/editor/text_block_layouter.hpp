#pragma once
// The layouter of a text block's field: the Markdown display formatting of the
// block's text, laid out with the app's fonts.
#include <string_view>

#include "editor/model/markdown_format.hpp"
#include "editor/text_field.hpp"
#include "editor/text_layout.hpp"

namespace qv {

TextLayout text_block_layouter(const MarkdownStyle& style, std::string_view text, float wrap_width);

// Field options that lay the text out with `text_block_layouter` and cache the
// layout while text, width and style stay the same.
void use_markdown_layouter(TextFieldOptions& options, const MarkdownStyle& style);

}  // namespace qv
