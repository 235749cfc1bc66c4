#pragma once
// Native file dialogs (GTK 3). Each call blocks until the dialog is closed and
// returns no path when it was cancelled or GTK cannot start (no display).
// Call them on the user-interface thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/platform_services.hpp"

namespace qv {

// Starts GTK on first use; false when it cannot (no display).
bool gtk_ready();

// `parent` is the X11 window the dialog belongs to (0: none): the dialog is
// transient for it and opens centred on it.
std::optional<std::filesystem::path> gtk_choose_folder(const std::string& title, unsigned long parent = 0);
std::vector<std::filesystem::path> gtk_choose_files(const std::string& title, const FileFilter& filter,
                                                    unsigned long parent = 0);
// Asks before replacing an existing file; the result carries one of the
// filter's extensions.
std::optional<std::filesystem::path> gtk_save_file(const std::string& title, const std::string& file_name,
                                                   const FileFilter& filter, unsigned long parent = 0);

}  // namespace qv
