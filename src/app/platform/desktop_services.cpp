#include "app/platform/desktop_services.hpp"

#include "app/platform/file_dialogs.hpp"
#include "app/platform/file_manager.hpp"
#include "app/platform/window.hpp"
#include "app/platform/x11_clipboard.hpp"

namespace qv {

PlatformServices desktop_services() {
    PlatformServices s;
    s.choose_folder = gtk_choose_folder;
    s.choose_files = gtk_choose_files;
    s.save_file = gtk_save_file;
    s.clipboard_image = [] {
        ClipboardReadOptions options;
        options.own_owner = own_clipboard_window();
        return read_clipboard_image(options);
    };
    s.show_in_file_manager = [](const std::filesystem::path& p) { show_in_file_manager(p); };
    return s;
}

}  // namespace qv
