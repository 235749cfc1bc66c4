/*
 * Fetches the desktop module's function table on the first call and keeps the answer; a null is
 * kept too, so a failed load is not tried again.
 */
#include "app/modules/desktop_module.hpp"

#include "app/modules/module_loader.hpp"

namespace qv {

const DesktopModule* desktop_module() {
    static const auto* table =
        static_cast<const DesktopModule*>(load_module_table(module_folders(), kDesktopModuleFile, kDesktopModuleEntry));
    return table;
}

}  // namespace qv
