// Images put into the open note: pasted from the clipboard, picked in the file
// dialog or dropped onto the window. The picture is stored in the vault's
// image folder first; then a Markdown image line pointing at it is inserted
// below the line that holds the text cursor.
#include <algorithm>
#include <optional>
#include <string>

#include <imgui.h>

#include "app/app.hpp"
#include "editor/block_editor.hpp"
#include "editor/editor_sync.hpp"
#include "editor/text_field.hpp"
#include "store/links.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// Strg+V belongs to the field that has the keyboard focus: an image goes into
// the note only from one of its text blocks or its new paragraph, or when no
// field has the focus.
bool paste_meant_for_note(const EditorState& editor) {
    const ImGuiID focused = focused_text_field();
    if (focused == 0 || is_new_paragraph_field(editor, focused)) return true;
    for (std::size_t i = 0; i < editor.blocks.size(); ++i)
        if (editor.blocks[i].is_text() && text_block_id(editor.editor_generation, i) == focused) return true;
    return false;
}

}  // namespace

void App::paste_clipboard_image(bool explicit_paste) {
    if (!open_note_of(*this)) return;
    if (!platform.clipboard_image) return;
    if (!explicit_paste && !paste_meant_for_note(editor)) return;
    // Text on the clipboard belongs to the text field, unless the image was asked for.
    const char* clip_text = ImGui::GetClipboardText();
    if (clip_text && *clip_text && !explicit_paste) return;

    std::optional<RgbaImage> image = platform.clipboard_image();
    if (!image) {
        if (explicit_paste) set_status("Kein Bild in der Zwischenablage");
        return;
    }
    Result<std::filesystem::path> saved =
        vault->save_clipboard_image(image->width, image->height, std::move(image->pixels));
    if (!saved) {
        set_status("Bild konnte nicht gespeichert werden: " + saved.error());
        return;
    }
    const std::optional<std::string> line = image_link_text(*saved);
    if (!line) return;
    insert_at_cursor(*line);
    set_status("Bild aus der Zwischenablage in „" + vault->settings.image_folder + "“ gespeichert");
}

void App::insert_image_file(const std::filesystem::path& path) {
    if (!open_note_of(*this)) {
        set_status("Bitte zuerst eine Notiz öffnen");
        return;
    }
    Result<std::filesystem::path> imported = vault->import_image_file(path);
    if (!imported) {
        set_status("Bild konnte nicht eingefügt werden: " + imported.error());
        return;
    }
    const std::optional<std::string> line = image_link_text(*imported);
    if (!line) return;
    insert_at_cursor(*line);
    set_status("Bild in „" + vault->settings.image_folder + "“ gespeichert");
}

std::optional<std::string> App::image_link_text(const std::filesystem::path& image) const {
    if (!editor.open_note_path || !editor.open_note_path->has_parent_path()) return std::nullopt;
    const std::string rel = relative_path_between(editor.open_note_path->parent_path(), image);
    const std::string alt = to_valid_utf8(image.stem().native());
    return "![" + alt + "](" + percent_encode_link(rel) + ")";
}

void App::insert_at_cursor(const std::string& text) {
    if (!open_note_of(*this)) return;
    if (const std::optional<std::size_t> gap = new_paragraph_target(editor)) {
        // The new paragraph is an empty line: the text goes below it, and the
        // paragraph stays open above it with the caret, out of the note until
        // typed into.
        std::optional<BlockCaret> none;
        insert_text_block(editor, *gap, text, none);
        sync_editor_blocks_with(*this, std::nullopt, false);
        open_new_paragraph(editor, *gap);
        return;
    }
    const std::optional<std::size_t> block = target_text_block(editor);
    if (!block) {
        editor.blocks.push_back(EditorBlock{EditorBlock::Text{text}});
        sync_editor_blocks();
        return;
    }
    std::string& body = std::get<EditorBlock::Text>(editor.blocks[*block].kind).text;
    std::size_t cursor = char_count(body);
    if (const std::optional<CursorRange> c = text_field_cursor(text_block_id(editor.editor_generation, *block)))
        cursor = c->primary.index;
    // Below the cursor's line, never inside it.
    const std::size_t offset = byte_offset_of_char(body, cursor);
    const std::size_t at = std::min(body.find('\n', offset), body.size());
    body.insert(at, "\n" + text);
    sync_editor_blocks();
}

}  // namespace qv
