#include "app/platform/desktop_services.hpp"

#include "app/modules/desktop_module.hpp"
#include "app/platform/window.hpp"
#include "app/platform/x11_clipboard.hpp"

namespace qv {

PlatformServices desktop_services() {
    PlatformServices s;
    // The dialogs and the file manager call come from the desktop module, loaded
    // by the first of them; without it a dialog gives nothing, as if cancelled.
    // The dialogs belong to the main window.
    s.choose_folder = [](const std::string& title) -> std::optional<std::filesystem::path> {
        const DesktopModule* m = desktop_module();
        return m ? m->choose_folder(title, main_x11_window()) : std::nullopt;
    };
    s.choose_files = [](const std::string& title, const FileFilter& filter) {
        const DesktopModule* m = desktop_module();
        return m ? m->choose_files(title, filter, main_x11_window()) : std::vector<std::filesystem::path>{};
    };
    s.save_file = [](const std::string& title, const std::string& file_name,
                     const FileFilter& filter) -> std::optional<std::filesystem::path> {
        const DesktopModule* m = desktop_module();
        return m ? m->save_file(title, file_name, filter, main_x11_window()) : std::nullopt;
    };
    s.clipboard_image = [] {
        ClipboardReadOptions options;
        options.own_owner = own_clipboard_window();
        return read_clipboard_image(options);
    };
    s.show_in_file_manager = [](const std::filesystem::path& p) {
        if (const DesktopModule* m = desktop_module()) m->show_in_file_manager(p);
    };
    return s;
}

}  // namespace qv
