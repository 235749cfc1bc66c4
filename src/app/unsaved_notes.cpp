/*
 * Saves notes and guards the way out of the program. save_all_notes writes what is dirty, mostly
 * through save_and_report, and notes_at_risk tells what remains. request_close and end_on_request
 * both begin with it and differ after a failure: the first opens the dialog that
 * unsaved_notes_window draws, the second tries recovery copies first. They share
 * app.unsaved_dialog, whose presence means the window is up and which remembers copies made, and
 * app.rescan_now, which asks settle_outside_moves for a rescan.
 */
#include "app/unsaved_notes.hpp"

#include <imgui.h>

#include <cstdio>

#include "app/app.hpp"
#include "app/dialog_windows.hpp"
#include "app/recovery.hpp"
#include "panels/dialog_widgets.hpp"
#include "panels/list_index.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// A POSIX file name may hold any bytes, so it is made valid UTF-8 before it goes into a status
// text.
std::string file_name_text(const std::filesystem::path& p) { return to_valid_utf8(p.filename().native()); }

// Also destroys the dialog's state, so no reference into it may be used after this call.
void close_window(App& app, FrameIO& io) {
    app.exit_settled = true;
    app.unsaved_dialog.reset();
    io.close = true;
}

// Offers the platform's save dialog for a copy of the note's text.
void save_copy(App& app, std::size_t index) {
    UnsavedNotesDialog& d = *app.unsaved_dialog;
    if (!app.platform.save_file) return;
    const Note& note = app.vault->notes[index];
    const std::string proposed = file_stem_for_title(note.title()) + ".md";
    const auto target = app.platform.save_file("Kopie speichern unter…", proposed, FileFilter{"Markdown", {"md"}});
    if (!target) return;
    // The dialog blocked the frame: look the note up again by its path.
    const std::filesystem::path note_path = note.path;
    const auto i = app.note_index(note_path);
    if (!i) return;
    if (Status written = write_file_safe(*target, app.vault->notes[*i].to_text()); !written) {
        d.copy_error = "Kopie nicht gespeichert: " + written.error();
        return;
    }
    d.copy_error.clear();
    // The note itself stays dirty; this record is what makes notes_at_risk leave it out.
    d.copies.push_back({note_path, *target});
    note_facts_may_have_changed(app);  // the copy may lie in the vault
}

}  // namespace

Status save_and_report(App& app, std::size_t index, SaveReport* met) {
    Note& n = app.vault->notes[index];
    const bool open = app.editor.open_note_path && same_path(*app.editor.open_note_path, n.path);
    SaveReport own;
    // Callers may pass null; the local report then stands in, since the steps below read it in
    // either case, even after a failed save.
    SaveReport& report = met ? *met : own;
    const Status saved = n.save(app.vault->root, &report);
    // Its row shows the new time (and what a merge brought in) whoever saved it.
    note_changed(app, index);
    if (report.file_gone) app.rescan_now = true;
    // The two cases share one status line, so a conflict copy takes precedence over a merge.
    if (report.conflict_copy) {
        tell_conflict_copies(app, {*report.conflict_copy});
    } else if (report.merged) {
        app.set_status(open ? std::string("Änderungen von außen eingefügt")
                            : "„" + n.title() + "“: Änderungen von außen eingefügt");
    }
    return saved;
}

void tell_conflict_copies(App& app, const std::vector<std::filesystem::path>& copies) {
    if (copies.empty()) return;
    if (copies.size() == 1)
        app.set_status("Von außen geändert – die andere Fassung liegt in „" + file_name_text(copies[0]) + "“");
    else
        app.set_status("Von außen geändert – die anderen Fassungen liegen in " + std::to_string(copies.size()) +
                       " Konfliktkopien");
    app.rescan_now = true;  // each copy is a note of its own
}

void settle_outside_moves(App& app) {
    if (!app.vault) return;
    if (app.rescan_now) {
        // Cleared before the scan, so that a request raised while it runs is kept for the next
        // call.
        app.rescan_now = false;
        app.vault->rescan_full();
        note_facts_may_have_changed(app);
    }
    for (const auto& [from, to] : app.vault->moved_by_others) app.replace_note_path(from, to);
    // Each move is applied once; left in the list, it would be replayed on the next call.
    app.vault->moved_by_others.clear();
}

bool save_all_notes(App& app) {
    if (!app.vault) return true;
    for (int round = 0; round < 2; ++round) {
        // The open note goes first and through app.save_note; the loop below passes over it if
        // that left it clean.
        if (app.editor.open_note_path)
            if (auto i = app.note_index(*app.editor.open_note_path)) app.save_note(*i);
        for (std::size_t i = 0; i < app.vault->notes.size(); ++i)
            if (app.vault->notes[i].dirty) (void)save_and_report(app, i);
        // A file found gone: the scan tells where it went, and the second round writes it there.
        if (!app.rescan_now) break;
        settle_outside_moves(app);
    }
    // Judged by what is left, not by the single results, which is why those are dropped above. A
    // note that failed to save but has a copy elsewhere does not count against success.
    return notes_at_risk(app).empty();
}

// The indices hold only until the vault's notes change, so callers ask again after saving. Copies
// are known only while the dialog exists; without it every dirty note is at risk.
std::vector<std::size_t> notes_at_risk(const App& app) {
    std::vector<std::size_t> out;
    if (!app.vault) return out;
    for (std::size_t i = 0; i < app.vault->notes.size(); ++i) {
        const Note& n = app.vault->notes[i];
        if (!n.dirty) continue;
        bool copied = false;
        if (app.unsaved_dialog)
            for (const auto& c : app.unsaved_dialog->copies) copied = copied || same_path(c.note, n.path);
        if (!copied) out.push_back(i);
    }
    return out;
}

void request_close(App& app, FrameIO& io) {
    if (save_all_notes(app)) {
        close_window(app, io);
        return;
    }
    // A dialog already up is kept, because emplacing a new one would forget the copies made so
    // far.
    if (!app.unsaved_dialog) app.unsaved_dialog.emplace();
}

void end_on_request(App& app, FrameIO& io) {
    if (!save_all_notes(app)) {
        std::vector<const Note*> left;
        // These pointers lead into the vault's own list, so nothing may add or remove notes before
        // the recovery copies are written.
        for (std::size_t i : notes_at_risk(app)) left.push_back(&app.vault->notes[i]);
        if (!left.empty()) {
            const auto written = write_recovery_copies(left);
            if (!written) {
                // Nowhere to put them: the window stays open with the list, so
                // that the user can save them elsewhere; a second signal ends it.
                std::fprintf(stderr, "Nicht gespeicherte Notizen konnten nicht gesichert werden: %s\n",
                             written.error().c_str());
                if (!app.unsaved_dialog) app.unsaved_dialog.emplace();
                return;
            }
        }
    }
    close_window(app, io);
}

void unsaved_notes_window(App& app, FrameIO& io) {
    if (!app.unsaved_dialog) return;
    const std::vector<std::size_t> risk = notes_at_risk(app);
    if (risk.empty()) {
        // Written in the meantime, or saved elsewhere: the window closes as asked.
        close_window(app, io);
        return;
    }
    bool open = true;
    // Clicks are only noted while drawing and acted on after End: saving may change the notes that
    // `risk` indexes, and closing destroys the dialog being drawn.
    std::optional<std::size_t> copy;
    bool retry = false, discard = false;
    const Rgba muted = app.palette.muted_text;
    if (begin_dialog_window("Nicht gespeicherte Notizen", &open, 420.0f)) {
        dialog_label("Diese Notizen lassen sich nicht speichern:");
        ImGui::Spacing();
        for (std::size_t k = 0; k < risk.size(); ++k) {
            const Note& n = app.vault->notes[risk[k]];
            // Titles can repeat and the buttons share a label, so the row number keeps their ids
            // apart.
            ImGui::PushID(static_cast<int>(k));
            dialog_label(n.title(), TextStyle::Button);
            if (n.pending && !n.pending->save_error.empty())
                dialog_label("Nicht gespeichert: " + n.pending->save_error, TextStyle::Small, &muted);
            if (ImGui::Button("Kopie speichern unter…")) copy = risk[k];
            ImGui::PopID();
            ImGui::Spacing();
        }
        if (!app.unsaved_dialog->copy_error.empty())
            dialog_label(app.unsaved_dialog->copy_error, TextStyle::Small, &muted);
        ImGui::Separator();
        if (ImGui::Button("Erneut versuchen")) retry = true;
        ImGui::SameLine();
        if (ImGui::Button("Verwerfen und beenden")) discard = true;
    }
    // Called even when the body was skipped, as Dear ImGui asks for windows.
    ImGui::End();
    if (discard) {
        close_window(app, io);
        return;
    }
    if (!open) {
        // Going back to the notes also forgets the copies made, so a note still dirty is listed
        // again at the next close.
        app.unsaved_dialog.reset();
        return;
    }
    if (copy) save_copy(app, *copy);
    // The second branch serves the copy just made: if it covered the last note at risk, the window
    // closes in this same frame.
    if (retry && save_all_notes(app)) close_window(app, io);
    else if (notes_at_risk(app).empty()) close_window(app, io);
}

}  // namespace qv
