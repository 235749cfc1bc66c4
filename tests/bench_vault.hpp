#pragma once
// The standard 10,000-note benchmark vault, made once per machine with the
// project's generator (QV_BENCH_VAULT names an existing one instead).
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qv {

inline std::filesystem::path standard_bench_vault() {
    if (const char* given = std::getenv("QV_BENCH_VAULT")) return given;
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("quorvel-bench-vault-" + std::to_string(::getuid()));
    if (!std::filesystem::exists(dir / "folder099" / "note09999.md")) {
        const std::filesystem::path gen = std::filesystem::path(QV_SOURCE_DIR).parent_path() / "shared" / "tools" / "gen_vault.py";
        const std::string cmd = "python3 '" + gen.string() + "' '" + dir.string() + "'";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    return dir;
}

}  // namespace qv
