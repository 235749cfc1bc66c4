#pragma once
// Parts of the program that pull in many libraries (GTK and GIO for the file
// dialogs and the file manager, pango, cairo, librsvg and Graphviz for
// diagrams) are shared modules of their own, loaded the first time they are
// needed rather than at every start.
#include <filesystem>
#include <vector>

namespace qv {

// Changed whenever a module's table of functions changes: a module built for
// another version of the program is not used.
constexpr int kModuleAbi = 2;

// Where the program's modules are: its own folder (the build tree), then the
// installed module folder relative to it. No search path, no working folder.
std::vector<std::filesystem::path> module_folders();

// Loads the module file `file_name` from the first of `folders` that has it
// and returns what its entry point `entry` (given kModuleAbi) returns; null,
// with a message on stderr, when no folder has a module that loads and
// answers. A loaded module stays until the program ends.
const void* load_module_table(const std::vector<std::filesystem::path>& folders, const char* file_name,
                              const char* entry);

}  // namespace qv
