// Keeping the editor's blocks and the open note in step.
#include "app/app.hpp"

namespace qv {

void App::sync_editor_blocks() {
    if (!vault || !editor.open_note_path) return;
    const auto index = note_index(*editor.open_note_path);
    if (!index) return;
    Note& note = vault->notes[*index];
    std::string body = blocks_to_markdown(editor.blocks);
    if (body != note.body) {
        note.body = body;
        note.dirty = true;
        note.last_edit = now;
        note.modified = Clock::now();
    }
    editor.synced_body = body;
    std::vector<EditorBlock> fresh = parse_blocks_for_editor(body);
    // Ordinary typing keeps the kinds in place: keep the blocks and their identity.
    bool same_kinds = fresh.size() == editor.blocks.size();
    for (std::size_t i = 0; same_kinds && i < fresh.size(); ++i)
        same_kinds = fresh[i].kind.index() == editor.blocks[i].kind.index();
    if (!same_kinds) editor.blocks = std::move(fresh);
}

void App::load_editor_blocks() {
    std::string body;
    if (vault && editor.open_note_path)
        if (const auto index = note_index(*editor.open_note_path)) body = vault->notes[*index].body;
    editor.blocks = parse_blocks_for_editor(body);
    editor.synced_body = std::move(body);
}

}  // namespace qv
