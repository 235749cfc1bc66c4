#pragma once
// Saving as the shell does it, with what a save met told to the user; and
// ending the program without losing what notes could not be written: a
// closed window stays open with a list of them, a signal to end writes them
// to the recovery folder.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "store/note.hpp"
#include "store/result.hpp"

namespace qv {

struct App;
struct FrameIO;

// The window shown when closing finds notes that cannot be written.
struct UnsavedNotesDialog {
    struct Copy {
        std::filesystem::path note;  // the note's path
        std::filesystem::path copy;  // where the user saved its text instead
    };
    std::vector<Copy> copies;
    std::string copy_error;  // the last failed "Kopie speichern unter…"
};

// Saves note `index` of the open vault. A merge of an outside change or a
// conflict copy is told by toast; a file found gone makes the next frame
// rescan (`App::rescan_now`).
// With `report`, what the save met is handed back too.
Status save_and_report(App& app, std::size_t index, SaveReport* report = nullptr);

// Tells by toast of conflict copies that saves made of versions other
// programs wrote meanwhile: one by its name, as a single save tells it,
// several by their count; the next frame rescans, so that they are listed.
// Nothing when there are none.
void tell_conflict_copies(App& app, const std::vector<std::filesystem::path>& copies);

// Writes every note with unsaved edits, the open one renamed after its title
// as when leaving it; a note whose file or folder another program moved is
// followed and written there. True when no unsaved note is left.
bool save_all_notes(App& app);

// Rescans when a save found a note's file gone, and re-points the open and
// the selected note at files other programs moved.
void settle_outside_moves(App& app);

// The user asked to close the window: it closes when every note is written;
// otherwise it stays open with the list of the notes that are not.
void request_close(App& app, FrameIO& io);

// The system asked the program to end: every note is saved as on closing,
// and what still cannot be written goes to the recovery folder; then the
// window closes.
void end_on_request(App& app, FrameIO& io);

// The notes that `save_all_notes` could not write and whose text the user
// has not saved elsewhere (indices into the vault's notes).
std::vector<std::size_t> notes_at_risk(const App& app);

// The list window, with "Erneut versuchen", "Kopie speichern unter…" per note
// and "Verwerfen und beenden"; its close button goes back to the notes.
void unsaved_notes_window(App& app, FrameIO& io);

}  // namespace qv
