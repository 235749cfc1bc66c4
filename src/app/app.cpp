#include "app/app.hpp"

#include <imgui.h>

#include <imgui_internal.h>


#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include "app/dialog_windows.hpp"
#include "app/fonts.hpp"
#include "app/painted_widgets.hpp"
#include "editor/block_editor.hpp"
#include "editor/font_provider.hpp"
#include "app/recovery.hpp"
#include "app/shortcuts.hpp"
#include "app/welcome.hpp"
#include "editor/font_provider.hpp"
#include "panels/drag.hpp"
#include "export/demo.hpp"
#include "editor/text_field.hpp"
#include "panels/list_index.hpp"
#include "panels/lists.hpp"
#include "panels/note_list.hpp"
#include "panels/sidebar.hpp"
#include "store/outside_change.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// Set means present with a value that is valid text, the empty value included.
std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !is_valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

// Dear ImGui shows a window or menu that has just opened a frame or two
// later (the first frame measures it), and a window sized to its contents
// takes the size of this frame's contents only in the next frame: while one
// does, frames follow at once, however short the click that opened it.
bool interface_settling() {
    const ImGuiContext& g = *GImGui;
    auto settling = [](const ImGuiWindow* w) {
        if (w->Appearing || w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0) return true;
        if (!(w->Flags & ImGuiWindowFlags_AlwaysAutoResize) || w->ContentSizeExplicit.x != 0.0f ||
            w->ContentSizeExplicit.y != 0.0f)
            return false;
        // What the next frame's Begin will measure this frame's contents as.
        const ImVec2 ideal(ImTrunc64(ImMax(w->DC.CursorMaxPos.x, w->DC.IdealMaxPos.x) - w->DC.CursorStartPos.x),
                           ImTrunc64(ImMax(w->DC.CursorMaxPos.y, w->DC.IdealMaxPos.y) - w->DC.CursorStartPos.y));
        return ideal.x != w->ContentSizeIdeal.x || ideal.y != w->ContentSizeIdeal.y;
    };
    for (const ImGuiPopupData& p : g.OpenPopupStack)
        if (!p.Window || settling(p.Window)) return true;
    for (const ImGuiWindow* w : g.Windows)
        if (w->Active && settling(w)) return true;
    return false;
}

}  // namespace

std::unique_ptr<App> App::create(const AppStartup& startup, MonoTime now) {
    auto app = std::make_unique<App>();
    App& a = *app;
    a.now = now;
    // 1. Images are decoded by our own texture cache; nothing to register.
    // 2. Fonts; the text field asks the font set for its fonts.
    setup_fonts();
    set_font_provider(context_font);
    // 3. The per-user configuration.
    a.config = AppConfig::load();
    // 4. The vault.
    if (startup.screenshot_path) {
        if (auto folder = screenshot_vault_folder()) {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
            if (create_sample_vault(*folder)) {
                auto opened = Vault::open(*folder);
                if (opened) a.vault = std::move(*opened);
            }
        }
    } else if (a.config.last_vault) {
        std::error_code ec;
        if (std::filesystem::is_directory(*a.config.last_vault, ec)) {
            auto opened = Vault::open(*a.config.last_vault);
            if (opened) a.vault = std::move(*opened);
        }
    }
    // 5. Environment overrides: in memory only, never written to the settings file.
    if (a.vault) {
        if (env_text("QUORVEL_SHOW_PROPERTIES"))
            override_for_session(a.vault->settings, a.vault->session_overrides, &VaultSettings::frontmatter_collapsed,
                                 false);
        if (env_text("QUORVEL_CLEAN_VIEW"))
            override_for_session(a.vault->settings, a.vault->session_overrides, &VaultSettings::hide_markdown, true);
    }
    // 6. Recent vaults.
    if (!startup.screenshot_path && a.vault) {
        if (a.config.add_recent_vault(a.vault->root)) a.config.save();
    }
    // 7.-8. The record.
    a.palette = palette_for_theme(a.vault ? a.vault->settings.theme : std::string("light"));
    if (startup.screenshot_path) {
        a.screenshot.emplace();
        a.screenshot->path = std::filesystem::path(*startup.screenshot_path);
    }
    a.last_rescan = now;
    a.interactive = !startup.screenshot_path.has_value();
    // Notes that could not be written when the last run was told to end.
    if (a.interactive)
        if (auto recovered = take_recovery_notice()) a.set_status(*recovered);
    a.fullscreen = startup.fullscreen;
    // 9. The first note of the list.
    a.select_first_visible();
    // 10. A note chosen by title.
    if (a.vault) {
        if (auto wanted = env_text("QUORVEL_OPEN_NOTE")) {
            const std::string needle(trim(*wanted));
            for (const Note& n : a.vault->notes) {
                if (n.in_trash) continue;
                if (n.title().find(needle) != std::string::npos) {
                    const std::filesystem::path p = n.path;
                    a.open_note(p);
                    break;
                }
            }
        }
    }
    return app;
}

void App::frame_rendered() { textures.frame_rendered(); }

void App::set_status(std::string text) {
    status = std::make_pair(std::move(text), now);
    status_drawn = false;
}

namespace {

std::uint64_t lookup_hash(const std::filesystem::path& p) { return std::hash<std::string>{}(same_path_key(p)); }

// The slot of the note with `path` for `hash`, or the empty slot that ends its run.
std::size_t probe(const App::PathLookup& pl, const std::vector<Note>& notes, std::uint64_t hash,
                  const std::filesystem::path& path) {
    const std::size_t mask = pl.table.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t i = pl.table[at];
        if (i == App::PathLookup::kEmpty) return at;
        if (pl.hashes[i] == hash && i < notes.size() && same_path(notes[i].path, path)) return at;
    }
}

}  // namespace

std::optional<std::size_t> App::note_index(const std::filesystem::path& path) const {
    if (!vault) return std::nullopt;
    const std::vector<Note>& notes = vault->notes;
    PathLookup& pl = path_lookup;
    // Rebuilt after anything that may have moved notes (a command, a rescan
    // that changed the list, another vault); renames in place are told.
    if (pl.notes != notes.data() || pl.size != notes.size() || pl.epoch != notes_epoch) {
        pl.notes = notes.data();
        pl.epoch = notes_epoch;
        pl.size = notes.size();
        pl.hashes.resize(notes.size());
        std::size_t slots = 16;
        while (slots < notes.size() * 2) slots *= 2;
        pl.table.assign(slots, PathLookup::kEmpty);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            pl.hashes[i] = lookup_hash(notes[i].path);
            const std::size_t at = probe(pl, notes, pl.hashes[i], notes[i].path);
            if (pl.table[at] == PathLookup::kEmpty) pl.table[at] = static_cast<std::uint32_t>(i);  // the first stays
        }
    }
    const std::uint64_t hash = lookup_hash(path);
    const std::size_t at = probe(pl, notes, hash, path);
    if (pl.table[at] != PathLookup::kEmpty) return pl.table[at];
    // Not known, or a path changed behind the lookup: look at every note.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (same_path(notes[i].path, path)) return i;
    return std::nullopt;
}

// A rename is rare: the table is made again at the next lookup.
void App::path_lookup_renamed() { path_lookup.epoch = ~0ull; }

void App::run_timers(FrameIO& io) {
    if (!vault) return;
    std::vector<Note>& notes = vault->notes;
    // The notes that can have a save or a rename due: those left pending by
    // the last frame and the open note, where edits happen; after anything
    // that may have changed notes behind the timers (a command, a rescan that
    // changed the list, another vault), every note once.
    TimerNotes& tn = timer_notes;
    std::vector<std::size_t> looked_at;
    if (tn.epoch != notes_epoch || tn.notes != notes.data() || tn.size != notes.size()) {
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (notes[i].dirty || notes[i].last_edit) looked_at.push_back(i);
    } else {
        for (const auto& p : tn.pending)
            if (auto i = note_index(p)) looked_at.push_back(*i);
        if (editor.open_note_path)
            if (auto i = note_index(*editor.open_note_path)) looked_at.push_back(*i);
        std::sort(looked_at.begin(), looked_at.end());
        looked_at.erase(std::unique(looked_at.begin(), looked_at.end()), looked_at.end());
    }
    const std::uint64_t epoch_before = notes_epoch;
    std::vector<std::filesystem::path> due;
    // A save that fails is retried in later frames; the open note shows why in
    // the editor, another note tells it by toast once per new error.
    const auto autosave = [this](std::size_t i) {
        Note& n = vault->notes[i];
        const std::string before = n.pending ? n.pending->save_error : std::string();
        SaveReport report;
        const Status saved = save_and_report(*this, i, &report);
        const bool open = editor.open_note_path && same_path(*editor.open_note_path, n.path);
        if (!saved && !open && !report.file_gone && saved.error() != before)
            set_status("„" + n.title() + "“ nicht gespeichert: " + saved.error());
    };
    const auto save_due = [&](std::size_t i) {
        Note& n = vault->notes[i];
        if (n.dirty && !n.last_edit) {
            autosave(i);
        } else if (n.dirty && seconds_between(*n.last_edit, now) > 1.0f) {
            const auto stamp = n.last_edit;
            autosave(i);
            n.last_edit = stamp;
        }
    };
    for (std::size_t i : looked_at) {
        Note& n = notes[i];
        if (n.dirty && !n.pending) keep_merge_base(n);
        if (n.dirty) {
            save_due(i);
        } else if (n.last_edit && seconds_between(*n.last_edit, now) > 5.0f) {
            n.last_edit.reset();
            due.push_back(n.path);
        }
    }
    // A file found gone: the scan tells whether it was moved, and the notes
    // are written where they belong now.
    if (rescan_now) {
        settle_outside_moves(*this);
        for (std::size_t i = 0; i < vault->notes.size(); ++i) save_due(i);
    }
    // Renaming may reorder nothing but changes paths: look each note up again.
    for (const auto& p : due)
        if (auto i = note_index(p)) save_note(*i);
    settle_outside_moves(*this);

    // What stays pending; after a scan that moved the notes, looked up anew.
    const bool moved = notes_epoch != epoch_before || tn.notes != vault->notes.data() || tn.size != vault->notes.size();
    if (moved) {
        looked_at.clear();
        for (std::size_t i = 0; i < vault->notes.size(); ++i) looked_at.push_back(i);
    }
    bool pending = false;
    tn.pending.clear();
    for (std::size_t i : looked_at) {
        if (i >= vault->notes.size()) continue;
        const Note& n = vault->notes[i];
        if (!n.dirty && !n.last_edit) continue;
        tn.pending.push_back(n.path);
        if (n.last_edit) pending = true;
    }
    tn.epoch = notes_epoch;
    tn.notes = vault->notes.data();
    tn.size = vault->notes.size();
    if (pending) io.request_repaint(0.5f);
}

void App::keep_timer_pending(std::size_t index) {
    if (!vault || index >= vault->notes.size()) return;
    const Note& n = vault->notes[index];
    if (n.dirty || n.last_edit) timer_notes.pending.push_back(n.path);
}

void App::update(FrameIO& io) {
    now = io.now;
    ++frame_number;
    // Escape belongs to an open menu or popup first.
    if (escape_closes_popup()) io.request_repaint(0.0f);
    // 1. Theme.
    const std::string wanted = vault ? vault->settings.theme : std::string("light");
    if (wanted != applied_theme) {
        palette = palette_for_theme(wanted);
        applied_theme = wanted;
        apply_theme_style(nullptr, palette);
    }
    // 2.-3. Autosave and rename timers.
    run_timers(io);
    // Ending: with notes that cannot be written, closing the window asks first,
    // and a signal to end puts them in the recovery folder.
    if (io.end_requested) end_on_request(*this, io);
    else if (io.close_requested) request_close(*this, io);
    // 4. Rescan.
    if (whole_seconds_between(last_rescan, now) >= 4) {
        last_rescan = now;
        // What the rescan changed, and only that, is looked at again.
        if (vault) notes_rescanned(*this, vault->rescan());
        settle_outside_moves(*this);
        if (editor.open_note_path && !note_index(*editor.open_note_path)) {
            editor.open_note_path.reset();
            select_first_visible();
        }
    }
    // 5. Fullscreen keys.
    io.request_repaint(4.0f);
    const FullscreenKeys fs_keys = read_fullscreen_keys();
    const bool dialog_open =
        settings_open || export_dialog || export_job || tag_rename_dialog || new_folder_dialog || folder_move_dialog ||
        unsaved_dialog;
    if (export_job) io.request_repaint(0.1f);  // the progress bar moves on
    // 6. Strg+E: the clean view.
    if (vault && clean_view_key()) {
        vault->settings.hide_markdown = !vault->settings.hide_markdown;
        (void)vault->save_settings();
        set_status(vault->settings.hide_markdown ? "Klare Ansicht: Markdown-Zeichen ausgeblendet (Strg+E)"
                                                 : "Markdown-Zeichen werden angezeigt (Strg+E)");
    }
    // 7. Fullscreen.
    const bool popup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    if (fs_keys.toggle || (fs_keys.escape && fullscreen && !dialog_open && !popup)) {
        fullscreen = !fullscreen;
        if (!screenshot) io.fullscreen = fullscreen;
        if (fullscreen) set_status("Vollbild – Esc oder F11 beendet es");
    }
    // 8. Shortcuts.
    const Shortcuts keys_now = read_shortcuts();
    if (keys_now.new_note) actions.push_back(action::NewNote{});
    if (keys_now.search) {
        search_visible = true;
        request_text_field_focus(text_field_id("search_field", 0, 0));
    }
    if (keys_now.bold) actions.push_back(action::Format{{FormatOp::Kind::Bold}});
    if (keys_now.italic) actions.push_back(action::Format{{FormatOp::Kind::Italic}});
    if (keys_now.link) actions.push_back(action::Format{{FormatOp::Kind::Link}});
    if (keys_now.highlight) actions.push_back(action::Format{{FormatOp::Kind::Highlight}});
    if (keys_now.paste) paste_clipboard_image(false);
    // 9. Dropped files.
    handle_dropped_files(io.dropped_files);
    // 10. Panels; the note list asks for the thumbnails of the rows in view.
    thumbnails.begin_frame(textures, ImGui::GetIO().DisplayFramebufferScale.x);
    // An open dialog window lies over the panels: their hover texts would cover it.
    hold_hover_texts(dialog_open);
    layout_panels();
    hold_hover_texts(false);
    if (thumbnails.end_frame(textures)) io.request_repaint(0.05f);
    if (fullscreen_request) {
        if (!screenshot) io.fullscreen = *fullscreen_request;
        fullscreen_request.reset();
    }
    // 11. Dialog windows.
    dialog_windows(*this);
    unsaved_notes_window(*this, io);
    // 12. The label of a dragged item.
    drag_label();
    // 13. Toast.
    if (status) {
        if (!status_drawn) {
            status->second = now;
            status_drawn = true;
        }
        if (seconds_between(status->second, now) > 3.5f) {
            status.reset();
        } else {
            toast_area(palette, status->first);
            io.request_repaint(0.3f);
        }
    }
    // 14. The queued commands; what they change shows in the next frame, at once.
    if (!actions.empty()) io.request_repaint(0.0f);
    process_actions();
    trim_image_textures();
    // 15. Window title.
    if (vault) {
        std::string title = "Quorvel:Zovezu — " + vault->settings.name;
        if (title != window_title) {
            window_title = title;
            io.title = std::move(title);
        }
    }
    // 16. Screenshot mode.
    if (screenshot) screenshot_step(*screenshot, io);
    if (interface_settling()) io.request_repaint(0.0f);
}

namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

// A panel window filling [x, x + w) of the viewport's height.
bool begin_panel(const char* id, float x, float w, Rgba fill) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(x, vp->Pos.y));
    ImGui::SetNextWindowSize(ImVec2(std::max(w, 1.0f), vp->Size.y));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, im_color(fill));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const bool shown = ImGui::Begin(id, nullptr, kPanelFlags);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    return shown;
}

// A floating framed label in the tooltip layer.
void floating_label(const char* id, ImVec2 pos, ImVec2 pivot, Rgba fill, float rounding, ImVec2 margin,
                    const std::string& text) {
    ImFont* font = font_for(FontFamily::Proportional, 13.5f);
    const ImVec2 ts = font->CalcTextSizeA(13.5f, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    const ImVec2 size(ts.x + margin.x * 2, ts.y + margin.y * 2);
    const ImVec2 at(pos.x - size.x * pivot.x, pos.y - size.y * pivot.y);
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    (void)id;
    dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), im_color(fill), rounding);
    dl->AddText(font, 13.5f, ImVec2(at.x + margin.x, at.y + margin.y), IM_COL32(255, 255, 255, 255), text.data(),
                text.data() + text.size());
}

}  // namespace

void App::toast_area(const ThemePalette& pal, const std::string& text) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const Rgba fill = pal.dark ? Rgba{0x46, 0x46, 0x46, 255} : Rgba{0x28, 0x28, 0x28, 255};
    floating_label("toast", ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + 12), ImVec2(0.5f, 0.0f), fill, 8,
                   ImVec2(14, 8), text);
}

void App::drag_label() {
    const std::optional<DragItem> item = dragged_item();
    if (!item || !ImGui::IsMousePosValid()) return;
    std::string text;
    switch (item->kind) {
        case DragItem::Kind::Tag: text = "#" + item->text; break;
        case DragItem::Kind::Folder: text = "🗀 " + item->text; break;
        case DragItem::Kind::Note:
            if (auto i = note_index(item->note)) text = vault->notes[*i].title();
            break;
    }
    const ImVec2 m = ImGui::GetIO().MousePos;
    floating_label("drag_ghost", ImVec2(m.x + 14, m.y + 6), ImVec2(0, 0), palette.accent, 6, ImVec2(10, 5), text);
}

void App::layout_panels() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    float x = vp->Pos.x;
    if (vault) {
        if (vault->settings.sidebar_visible && !fullscreen) {
            if (begin_panel("sidebar", x, 236.0f, palette.sidebar_bg)) sidebar_panel(*this);
            ImGui::End();
            x += 236.0f;
        }
        if (!fullscreen) {
            // The width lives in Dear ImGui's storage, like a window's own size.
            ImGuiStorage* store = ImGui::GetStateStorage();
            const ImGuiID width_id = ImGui::GetID("notelist_width");
            float w = std::clamp(store->GetFloat(width_id, 340.0f), 260.0f, 520.0f);
            if (begin_panel("notelist", x, w, palette.list_bg)) {
                note_list_panel(*this);
                // The separator line, which is also the handle that resizes the panel.
                ImGuiWindow* win = ImGui::GetCurrentWindow();
                const ImVec2 a(x + w - 3, vp->Pos.y), b(x + w + 3, vp->Pos.y + vp->Size.y);
                ImGui::SetCursorScreenPos(a);
                ImGui::PushClipRect(a, b, false);
                ImGui::InvisibleButton("##resize", ImVec2(b.x - a.x, b.y - a.y));
                if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
                if (ImGui::IsItemActive()) w = std::clamp(w + ImGui::GetIO().MouseDelta.x, 260.0f, 520.0f);
                ImGui::PopClipRect();
                win->DrawList->PushClipRect(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y));
                win->DrawList->AddLine(ImVec2(x + w - 0.5f, vp->Pos.y), ImVec2(x + w - 0.5f, vp->Pos.y + vp->Size.y),
                                       im_color(palette.border), 1.0f);
                win->DrawList->PopClipRect();
            }
            ImGui::End();
            store->SetFloat(width_id, w);
            x += w;
        }
    }
    if (begin_panel("central", x, vp->Pos.x + vp->Size.x - x, palette.editor_bg)) {
        if (!vault)
            welcome_panel(*this);
        else
            central_panel_ui();
    }
    ImGui::End();
}

void App::handle_dropped_files(const std::vector<std::string>& paths) {
    for (const std::string& text : paths) {
        if (text.empty()) continue;
        const std::filesystem::path p(text);
        std::string ext = p.extension().string();
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        const std::string lower = to_lower(ext);
        if (lower == "png" || lower == "jpg" || lower == "jpeg" || lower == "gif" || lower == "webp" ||
            lower == "bmp") {
            insert_image_file(p);
            continue;
        }
        if (!vault || (!equals_ignore_ascii_case(ext, "md") && !equals_ignore_ascii_case(ext, "markdown"))) continue;
        const std::string folder_text =
            selection.kind == ListSelection::Kind::Folder ? selection.text : vault->settings.default_folder;
        const std::filesystem::path folder = vault->root / sanitize_relative_path(folder_text);
        // A leading dot would hide the note from every scan.
        std::string stem = to_valid_utf8(p.stem().string());
        stem.erase(0, stem.find_first_not_of('.') == std::string::npos ? stem.size() : stem.find_first_not_of('.'));
        if (stem.empty()) stem = "Import";
        auto bytes = read_file(p);
        if (!bytes) continue;
        if (!vault->is_listed_folder(sanitize_relative_path(folder_text))) continue;
        if (!qv::create_directories(folder, vault->root)) continue;
        const Result<std::filesystem::path> target = unique_note_path(folder, stem, "md");
        if (!target || !write_file_safe(*target, *bytes, vault->root)) continue;
        vault->rescan_full();  // the new file must be in the list now
        note_facts_may_have_changed(*this);
        set_status("Importiert: " + stem);
    }
}

void App::save_note(std::size_t index) {
    if (!vault || index >= vault->notes.size()) return;
    if (vault->notes[index].dirty) {
        const Status saved = save_and_report(*this, index);
        if (!saved) {
            set_status("Speichern fehlgeschlagen: " + saved.error());
            return;
        }
    }
    const std::filesystem::path old_path = vault->notes[index].path;
    if (auto renamed = vault->rename_note_to_title(index)) {
        note_path_changed(*this, index);
        path_lookup_renamed();
        if (selected_note_path && same_path(*selected_note_path, old_path)) selected_note_path = *renamed;
        if (editor.open_note_path && same_path(*editor.open_note_path, old_path)) editor.open_note_path = *renamed;
    }
}

void App::open_note(const std::optional<std::filesystem::path>& path) {
    if (vault && editor.open_note_path) {
        if (auto i = note_index(*editor.open_note_path)) {
            if (!path || !same_path(*path, *editor.open_note_path)) {
                save_note(*i);
                keep_timer_pending(*i);  // a failed save is tried again by the autosave
            }
        }
    }
    selected_note_path = path;
    editor.open_note_path = path;
    ++editor.editor_generation;
    leave_note_fields(editor);
    editor.focused_block.reset();
    editor.focus_request.reset();
    editor.mermaid_edit.reset();
    editor.new_tag_text.clear();
    editor.tag_edit.reset();
    load_editor_blocks();
    // The raw frontmatter buffer starts from the note just opened, even when its
    // frontmatter reads the same as what the buffer was last synced with.
    if (vault && path)
        if (auto i = note_index(*path)) {
            editor.raw_frontmatter_text = write_frontmatter(vault->notes[*i].frontmatter);
            editor.raw_frontmatter_synced = editor.raw_frontmatter_text;
        }
}

void App::select_first_visible() {
    const std::vector<std::size_t> list = visible_notes(*this);
    if (!list.empty() && vault) {
        const std::filesystem::path p = vault->notes[list.front()].path;
        open_note(p);
    } else {
        open_note(std::nullopt);
    }
}

void App::replace_note_path(const std::filesystem::path& old_path, const std::filesystem::path& new_path) {
    if (editor.open_note_path && same_path(*editor.open_note_path, old_path)) editor.open_note_path = new_path;
    if (selected_note_path && same_path(*selected_note_path, old_path)) selected_note_path = new_path;
}

void App::open_vault(const std::filesystem::path& folder) {
    // The old vault is dropped only once every edit is on disk: a note that
    // cannot be written keeps the old vault open, with its edits.
    if (vault && !save_all_notes(*this)) {
        for (std::size_t i : notes_at_risk(*this)) {
            const Note& n = vault->notes[i];
            set_status("Speichern fehlgeschlagen: " + (n.pending ? n.pending->save_error : std::string()));
            break;
        }
        return;
    }
    auto opened = Vault::open(folder);
    if (!opened) {
        set_status("Vault konnte nicht geöffnet werden: " + opened.error());
        return;
    }
    if (interactive) {
        config.add_recent_vault(opened->root);
        config.save();
    }
    const std::string name = opened->settings.name;
    vault = std::move(*opened);
    note_facts_may_have_changed(*this);
    selection = ListSelection::all_notes();
    editor = EditorState{};
    // Dialogs belong to the vault they were opened in.
    settings_open = false;
    export_dialog.reset();
    tag_rename_dialog.reset();
    new_folder_dialog.reset();
    folder_move_dialog.reset();
    applied_theme.clear();
    select_first_visible();
    set_status("Vault „" + name + "“ geöffnet");
}

void App::on_exit() {
    if (!vault || exit_settled) return;
    // Reached without a close request (the window went away by other means):
    // what cannot be written still goes to the recovery folder.
    if (save_all_notes(*this)) return;
    std::vector<const Note*> left;
    for (std::size_t i : notes_at_risk(*this)) left.push_back(&vault->notes[i]);
    (void)write_recovery_copies(left);
}

}  // namespace qv
