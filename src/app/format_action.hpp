#pragma once
// The format commands carried out on the open note's text block.
#include <cstddef>
#include <string>

#include "app/actions.hpp"
#include "editor/model/format_ops.hpp"

namespace qv {

struct App;

// One format operation on a text with its selection [start, end) in characters.
FormatSelection apply_format_op(const FormatOp& op, std::string& text, std::size_t start, std::size_t end);

// `Action::Format`: edits the focused text block (or the last one), stores the
// new selection in its field, gives the field the focus and writes the blocks
// back into the note. Without an open note or a text block nothing happens.
void format_focused_block(App& app, const FormatOp& op);

}  // namespace qv
