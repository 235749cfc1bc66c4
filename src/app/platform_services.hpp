#pragma once
// What the application asks of the desktop: native file dialogs, images from
// the system clipboard and the file manager. The App holds one such record;
// the window layer (src/app/platform) fills it with the real services, tests
// with fakes. A member left empty means the service is not there: callers
// check it before calling.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/image_codec.hpp"

namespace qv {

// One entry of a file dialog's type list, e.g. {"Bilder", {"png", "jpg"}}.
// Extensions are written without the dot and match in any letter case.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct PlatformServices {
    // Each dialog blocks until the user closes it. Cancelling gives no path.
    std::function<std::optional<std::filesystem::path>(const std::string& title)> choose_folder;
    std::function<std::vector<std::filesystem::path>(const std::string& title, const FileFilter& filter)>
        choose_files;
    // `file_name` is the proposed name; the path returned carries one of the
    // filter's extensions, and the user has agreed to replace an existing file.
    std::function<std::optional<std::filesystem::path>(const std::string& title, const std::string& file_name,
                                                       const FileFilter& filter)>
        save_file;

    // The clipboard's image as 8-bit RGBA; none when it holds no image or the
    // read fails.
    std::function<std::optional<RgbaImage>()> clipboard_image;

    // Opens the file manager: a file is shown selected in its folder, a folder
    // is opened itself. Returns at once; failures are silent.
    std::function<void(const std::filesystem::path& path)> show_in_file_manager;
};

}  // namespace qv
