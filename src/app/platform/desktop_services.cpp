/*
 * Fills a table of callbacks with this desktop's dialogs, clipboard and file manager; the lambdas
 * capture nothing and ask for the window ids when they are called, not when the table is built.
 */
#include "app/platform/desktop_services.hpp"

#include "app/platform/file_dialogs.hpp"
#include "app/platform/file_manager.hpp"
#include "app/platform/window.hpp"
#include "app/platform/x11_clipboard.hpp"

namespace qv {

PlatformServices desktop_services() {
    PlatformServices s;
    // The dialogs belong to the main window.
    s.choose_folder = [](const std::string& title) { return gtk_choose_folder(title, main_x11_window()); };
    s.choose_files = [](const std::string& title, const FileFilter& filter) {
        return gtk_choose_files(title, filter, main_x11_window());
    };
    s.save_file = [](const std::string& title, const std::string& file_name, const FileFilter& filter) {
        return gtk_save_file(title, file_name, filter, main_x11_window());
    };
    s.clipboard_image = [] {
        ClipboardReadOptions options;
        // Looked up for each read: the id is 0 until the program first sets the clipboard, and is
        // stored anew each time it does.
        options.own_owner = own_clipboard_window();
        return read_clipboard_image(options);
    };
    s.show_in_file_manager = [](const std::filesystem::path& p) { show_in_file_manager(p); };
    return s;
}

}  // namespace qv
