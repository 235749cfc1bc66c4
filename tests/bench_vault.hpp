#pragma once
// The benchmark vaults, one convention for every benchmark:
//
// - the standard vault: 10,000 notes in 100 folders, made by the project's
//   generator (../shared/tools/gen_vault.py beside the source tree, or
//   $QV_GEN_VAULT), into $TMPDIR/quorvel-bench-vault-10000;
// - the large vault: 50,000 notes, five copies of the standard vault side by
//   side (teil1 … teil5), into $TMPDIR/quorvel-bench-vault-50000.
//
// Each is made on first use when missing (into a temporary name, renamed when
// complete) and kept for later runs. QV_BENCH_VAULT names another vault to use
// in place of the standard one. Benchmarks that change files (the app renames
// notes after their titles, saves, writes settings) work on a private copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace qv {

namespace bench_detail {

inline std::filesystem::path temp_base() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp");
}

inline std::string quoted(const std::filesystem::path& p) {
    std::string out = "'";
    for (char c : p.native()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::filesystem::path generator() {
    if (const char* given = std::getenv("QV_GEN_VAULT"); given && *given) return given;
#ifdef QV_SOURCE_DIR
    const auto beside = std::filesystem::path(QV_SOURCE_DIR).parent_path() / "shared" / "tools" / "gen_vault.py";
    if (std::filesystem::exists(beside)) return beside;
#endif
    return "/work/shared/tools/gen_vault.py";
}

// Makes `dir` with `make` (given a temporary folder beside it) unless it is
// complete already; empty on failure, with the reason on stderr.
template <class Make>
std::filesystem::path made_once(const std::filesystem::path& dir, Make make) {
    const auto done = dir / ".generated";
    if (std::filesystem::exists(done)) return dir;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    const auto part = dir.native() + ".part-" + std::to_string(::getpid());
    std::filesystem::remove_all(part, ec);
    if (!make(std::filesystem::path(part))) {
        std::fprintf(stderr, "benchmark vault %s could not be made\n", dir.c_str());
        std::filesystem::remove_all(part, ec);
        return {};
    }
    if (FILE* f = std::fopen((std::filesystem::path(part) / ".generated").c_str(), "w")) std::fclose(f);
    std::filesystem::rename(part, dir, ec);
    if (ec && !std::filesystem::exists(done)) {
        std::fprintf(stderr, "benchmark vault %s: %s\n", dir.c_str(), ec.message().c_str());
        return {};
    }
    std::filesystem::remove_all(part, ec);
    return dir;
}

inline bool run(const std::string& cmd) {
    const int rc = std::system(cmd.c_str());
    if (rc != 0) std::fprintf(stderr, "failed (%d): %s\n", rc, cmd.c_str());
    return rc == 0;
}

}  // namespace bench_detail

// The standard vault (10,000 notes) or the large one (50,000 notes).
inline std::filesystem::path standard_bench_vault(int notes = 10000) {
    using namespace bench_detail;
    if (notes == 10000) {
        if (const char* given = std::getenv("QV_BENCH_VAULT"); given && *given) return given;
        return made_once(temp_base() / "quorvel-bench-vault-10000", [](const std::filesystem::path& out) {
            return run("python3 " + quoted(generator()) + " " + quoted(out) + " >/dev/null");
        });
    }
    if (notes == 50000) {
        const auto standard = standard_bench_vault(10000);
        if (standard.empty()) return {};
        return made_once(temp_base() / "quorvel-bench-vault-50000", [&](const std::filesystem::path& out) {
            std::error_code ec;
            std::filesystem::create_directories(out, ec);
            for (int k = 1; k <= 5; ++k) {
                const auto part = out / ("teil" + std::to_string(k));
                std::filesystem::create_directories(part, ec);
                for (const auto& e : std::filesystem::directory_iterator(standard, ec)) {
                    const std::string name = e.path().filename().string();
                    if (name.empty() || name.front() == '.') continue;  // the generator's mark, settings
                    if (!run("cp -r " + quoted(e.path()) + " " + quoted(part / name))) return false;
                }
            }
            return true;
        });
    }
    return {};
}

// A private copy of a benchmark vault, removed with the object.
struct BenchVaultCopy {
    TempDir dir;
    std::filesystem::path root;
    explicit BenchVaultCopy(int notes = 10000) {
        const auto source = standard_bench_vault(notes);
        if (source.empty() || dir.path().empty()) return;
        const auto target = dir.path() / "vault";
        if (bench_detail::run("cp -r " + bench_detail::quoted(source) + " " + bench_detail::quoted(target)))
            root = target;
    }
};

// The anchor of the open benchmarks: a bare walk that reads every note file
// whole, as plain C++ on the system's calls would (list each folder, open,
// size, read, close), no parsing, no sorting. Returns the bytes read.
inline std::size_t bare_walk_and_read(const std::filesystem::path& folder, std::vector<char>& buffer,
                                      std::size_t* files = nullptr) {
    std::size_t bytes = 0;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.empty() || name.front() == '.') continue;
        const std::filesystem::path p = folder / e->d_name;
        if (e->d_type == DT_DIR) {
            bytes += bare_walk_and_read(p, buffer, files);
            continue;
        }
        if (e->d_type != DT_REG || !(name.ends_with(".md") || name.ends_with(".markdown"))) continue;
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            if (buffer.size() < static_cast<std::size_t>(st.st_size) + 1) buffer.resize(st.st_size + 1);
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0) bytes += static_cast<std::size_t>(n);
            if (files) ++*files;
        }
        ::close(fd);
    }
    ::closedir(d);
    return bytes;
}

// Empties the system's caches of file data and metadata (as root); false
// where that cannot be done here.
inline bool drop_file_caches() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return done;
}

}  // namespace qv
