#pragma once
// Other programs (another instance of this app among them) may change a
// note's file while the note is open here. Before a note is written over its
// file, the file is checked against the stamp of the text last read or
// written; a change found there is never overwritten unseen: it is merged
// with the note's edits when the two touch different lines, and kept beside
// the note as a conflict copy otherwise.
#include <string>

#include "store/note.hpp"

namespace qv {

// Writes `text` (the note's file text) over the note's file, after looking
// at the very file it writes over. When that is not the file the note last
// read or wrote:
// - a note whose merge base is that file's earlier text, and whose edits
//   touch other lines than the outside change, takes the merge of both (the
//   note and `text` change; report.merged);
// - otherwise the outside version is first written, byte for byte, to
//   "{Name} (Konflikt {JJJJ-MM-TT HH-MM}).md" beside the note
//   (report.conflict_copy), and `text` stays the note's.
// Either way the outside version counts as read from then on. Missing
// folders are made for a note new to its path. Fails, with the file as it
// was, when the file cannot be read or written, the copy cannot be written,
// or the note's file or folder went away since it was read or written
// (report.file_gone: only a scan can tell whether it was moved). `written`
// is the stamp of the file as written (store/checked_write.hpp); `within` as
// for write_file_safe.
Status write_note_file(Note& note, std::string& text, SaveReport& report, const fs::path& within,
                       FileStamp& written);

// Records why a save of the note failed (in `pending`).
void note_save_failed(Note& note, std::string error);

// For a note that gained unsaved edits: keeps its file's text as the merge
// base while the file is still the one the note last read or wrote. Reads
// the file once per run of edits; does nothing for a note without edits.
void keep_merge_base(Note& note);

// For a note about to take its first unsaved edit: its text as it is now,
// the text last read or written, becomes the merge base.
void keep_current_text_as_base(Note& note);

// The conflict copy's name stem for a note file stem and a local time text
// "JJJJ-MM-TT HH-MM".
std::string conflict_copy_stem(std::string_view note_stem, std::string_view when);

}  // namespace qv
