#pragma once
// The last resort for text that cannot be written where it belongs: when the
// app is told to end (a signal) while notes still cannot be saved, their text
// goes to a per-user recovery folder, and the next start says so.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/note.hpp"

namespace qv {

// $XDG_DATA_HOME/QuorvelWriter/Wiederhergestellt when XDG_DATA_HOME is an
// absolute path, else $HOME/.local/share/QuorvelWriter/Wiederhergestellt;
// none when neither can be had.
std::optional<std::filesystem::path> recovery_folder();

// Writes each note's file text to the recovery folder under a free name
// after its file name, and records them for the next start. The paths
// written; an error when the folder cannot be made or a file not written
// (the notes written before it stay).
Result<std::vector<std::filesystem::path>> write_recovery_copies(const std::vector<const Note*>& notes);

// The start-up toast for notes recovered at the last end, once: taking it
// forgets the record. None when nothing was recovered.
std::optional<std::string> take_recovery_notice();

}  // namespace qv
