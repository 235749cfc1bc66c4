/*
 * Joins Markdown formatting and text layout into one step and installs that step in a field's
 * options.
 */
#include "editor/text_block_layouter.hpp"

namespace qv {

TextLayout text_block_layouter(const MarkdownStyle& style, std::string_view text, float wrap_width) {
    return layout_text(layout_markdown(text, style, wrap_width));
}

void use_markdown_layouter(TextFieldOptions& options, const MarkdownStyle& style, std::string_view text) {
    options.layouter = [style](std::string_view t, float wrap_width) {
        return text_block_layouter(style, t, wrap_width);
    };
    // The low bit keeps the key nonzero, since text_field never reuses a layout whose key is 0.
    options.layout_key = markdown_style_key(style, text) | 1u;
    options.format = base_format(style);
}

}  // namespace qv
