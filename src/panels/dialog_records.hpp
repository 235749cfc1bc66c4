#pragma once
// The states of the dialog windows, held in the App while a dialog is open.
#include <cstdint>
#include <string>

namespace qv {

// Renaming a tag across the vault.
struct TagRenameDialog {
    std::string old;  // the tag path to rename, "/" between levels
    std::string new_name;  // as typed; starts equal to `old`
};

// Creating a folder.
struct NewFolderDialog {
    std::string parent;  // vault-relative folder to create it in; "" for the root
    std::string name;    // as typed; starts empty
};

// Renaming or moving a folder.
struct FolderMoveDialog {
    std::string old;       // vault-relative, "/"-separated
    std::string new_path;  // the target as typed; starts equal to `old`
};

enum class ExportScope : std::uint8_t { CurrentNote = 0, List = 1 };
enum class ExportFormat : std::uint8_t { Html = 0, Epub = 1 };

// The choices of the export dialog.
struct ExportDialog {
    std::string title;  // the book's or page's title; also the proposed file name
    std::string author;
    std::string language;
    ExportScope scope = ExportScope::CurrentNote;
    ExportFormat format = ExportFormat::Epub;
};

}  // namespace qv
