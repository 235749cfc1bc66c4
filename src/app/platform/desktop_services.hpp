#pragma once
// The real platform services of the Linux desktop: GTK file dialogs, X11
// clipboard images and the file manager.
#include "app/platform_services.hpp"

namespace qv {

// Call after the window exists, on the user-interface thread.
PlatformServices desktop_services();

}  // namespace qv
