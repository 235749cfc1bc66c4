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

std::optional<std::filesystem::path> gtk_choose_folder(const std::string& title);
std::vector<std::filesystem::path> gtk_choose_files(const std::string& title, const FileFilter& filter);
// Asks before replacing an existing file; the result carries one of the
// filter's extensions.
std::optional<std::filesystem::path> gtk_save_file(const std::string& title, const std::string& file_name,
                                                   const FileFilter& filter);

}  // namespace qv
