#pragma once
// Showing a file or folder in the desktop's file manager: the file manager's
// D-Bus interface (org.freedesktop.FileManager1) first, else xdg-open on the
// folder. A file is never opened itself, and no shell is involved.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct FileManagerRequest {
    std::string method;                 // "ShowItems" for a file, "ShowFolders" for a folder
    std::string uri;                    // file:// URI of the absolute path
    std::filesystem::path open_folder;  // what xdg-open is given: the folder itself, or the file's folder
};

// None when nothing exists at `path`. Relative paths are made absolute
// against the working folder.
std::optional<FileManagerRequest> file_manager_request(const std::filesystem::path& path);

// The fallback's argument vector: the program and the folder as one argument.
std::vector<std::string> fallback_command(const FileManagerRequest& request);

enum class FileManagerRoute { Nothing, DBus, Fallback, Failed };

// Does the work and waits for the D-Bus answer (not for the file manager):
// for tests and for the background caller below.
FileManagerRoute show_in_file_manager_now(const std::filesystem::path& path);

// Returns at once; the work runs on a thread of its own.
void show_in_file_manager(const std::filesystem::path& path);

}  // namespace qv
