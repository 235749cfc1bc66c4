// Entry point of the desktop module (quorvel-desktop.so).
#include "app/modules/desktop_module.hpp"
#include "app/modules/module_loader.hpp"
#include "app/platform/file_dialogs.hpp"
#include "app/platform/file_manager.hpp"

// Hands out the desktop module's functions as a table, or null when the caller's `abi` differs
// from the number this module was built with. C linkage keeps the name findable for dlsym, and
// static storage keeps the table valid after the return.
extern "C" __attribute__((visibility("default"))) const void* quorvel_desktop_module(int abi) {
    static const qv::DesktopModule table{qv::gtk_choose_folder, qv::gtk_choose_files, qv::gtk_save_file,
                                         qv::show_in_file_manager};
    return abi == qv::kModuleAbi ? &table : nullptr;
}
