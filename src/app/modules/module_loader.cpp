/*
 * Finds modules relative to the running executable and loads the first one that accepts
 * kModuleAbi. Each folder is tried in turn; a failure only records its reason, and the message,
 * with the last reason and all folders searched, appears when none is left.
 */
#include "app/modules/module_loader.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <system_error>

#ifndef QV_MODULE_DIR
#define QV_MODULE_DIR "../lib/quorvel"
#endif

namespace qv {

namespace fs = std::filesystem;

std::vector<fs::path> module_folders() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    const fs::path dir = exe.parent_path();
    // For a program in /opt/q/bin the default gives /opt/q/bin and /opt/q/lib/quorvel. An absolute
    // QV_MODULE_DIR would replace `dir` altogether.
    return {dir, (dir / QV_MODULE_DIR).lexically_normal()};
}

const void* load_module_table(const std::vector<fs::path>& folders, const char* file_name, const char* entry) {
    std::string why = "not found";
    std::string searched;
    for (const fs::path& dir : folders) {
        searched += (searched.empty() ? "" : ", ") + dir.string();
        const fs::path file = dir / file_name;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        // RTLD_NOW makes unresolved symbols fail here, where the next folder can still be tried,
        // rather than at a later call.
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* err = dlerror();
            why = err ? err : "cannot be loaded";
            continue;
        }
        using Entry = const void* (*)(int);
        auto fn = reinterpret_cast<Entry>(dlsym(handle, entry));
        // The handle stays open on success, because the table and its functions lie inside the
        // module.
        if (const void* table = fn ? fn(kModuleAbi) : nullptr) return table;
        why = fn ? "built for another version of the program" : "no entry point";
        dlclose(handle);
    }
    std::fprintf(stderr, "Module %s: %s (searched: %s)\n", file_name, why.c_str(), searched.c_str());
    return nullptr;
}

}  // namespace qv
