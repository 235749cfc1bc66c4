// Keeping the editor's blocks and the open note in step.
#include "editor/editor_sync.hpp"

#include "app/app.hpp"
#include "editor/block_editor.hpp"

namespace qv {

// Looks the note up by path on each call; a missing vault, no open path and a path without a note
// all give null. The pointer refers into the vault's own notes.
Note* open_note_of(App& app) {
    if (!app.vault || !app.editor.open_note_path) return nullptr;
    const auto index = app.note_index(*app.editor.open_note_path);
    return index ? &app.vault->notes[*index] : nullptr;
}

BlockSyncResult sync_editor_blocks_with(App& app, std::optional<BlockCaret> caret, bool removed) {
    Note* note = open_note_of(app);
    // Without an open note nothing is synced and the result is a default one.
    if (!note) return {};
    return sync_editor_note(app.editor, note, app.now, Clock::now(), caret, removed);
}

void App::sync_editor_blocks() { sync_editor_blocks_with(*this, focused_caret(editor), false); }

void App::load_editor_blocks() { load_blocks_from_note(editor, open_note_of(*this)); }

}  // namespace qv
