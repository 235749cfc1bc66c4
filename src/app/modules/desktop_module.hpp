#pragma once
// The desktop module: native file dialogs (GTK 3) and showing a file in the
// file manager (GIO's D-Bus), the only users of those libraries.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/platform_services.hpp"

namespace qv {

// `parent` is the X11 window a dialog belongs to (0: none).
struct DesktopModule {
    std::optional<std::filesystem::path> (*choose_folder)(const std::string& title, unsigned long parent);
    std::vector<std::filesystem::path> (*choose_files)(const std::string& title, const FileFilter& filter,
                                                       unsigned long parent);
    std::optional<std::filesystem::path> (*save_file)(const std::string& title, const std::string& file_name,
                                                      const FileFilter& filter, unsigned long parent);
    void (*show_in_file_manager)(const std::filesystem::path& path);
};

inline constexpr const char* kDesktopModuleFile = "quorvel-desktop.so";
inline constexpr const char* kDesktopModuleEntry = "quorvel_desktop_module";

// Loaded on first use; null when the module cannot be loaded.
const DesktopModule* desktop_module();

}  // namespace qv
