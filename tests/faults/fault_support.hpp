#pragma once
// What the fault scenarios share: the report line each prints, contents whose
// completeness can be checked, a child process that runs part of a scenario,
// and a small file system of its own where mounting works.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "store/fs.hpp"
#include "test_support.hpp"

namespace qv::faults {

// The line a scenario ends with: its counts, then the bytes lost.
inline void report(const std::string& scenario, const std::string& counts, std::size_t bytes_lost) {
    std::printf("[fault] %s: %s; %zu bytes lost\n", scenario.c_str(), counts.c_str(), bytes_lost);
    std::fflush(stdout);
}

// Trials are multiplied by QV_FAULT_TRIALS (default 1) for longer runs.
inline int trials(int base) {
    const char* m = std::getenv("QV_FAULT_TRIALS");
    const int factor = m ? std::atoi(m) : 1;
    return base * (factor > 0 ? factor : 1);
}

// A text of `size` bytes that names its version on the first line and can
// be told complete: version_of gives the number only for a complete text.
inline std::string version_text(unsigned version, std::size_t size) {
    std::string s = "# Version " + std::to_string(version) + "\n";
    std::uint64_t x = 0x9E3779B97F4A7C15ull * (version + 1);
    while (s.size() + 1 < size) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        s += static_cast<char>('a' + x % 26);
        if (s.size() % 64 == 0) s += '\n';
    }
    s += '\n';
    return s;
}
inline std::optional<unsigned> version_of(const std::string& text, std::size_t size) {
    if (text.rfind("# Version ", 0) != 0) return std::nullopt;
    const unsigned v = static_cast<unsigned>(std::strtoul(text.c_str() + 10, nullptr, 10));
    if (text != version_text(v, size)) return std::nullopt;
    return v;
}

// The hidden files the store leaves in a folder (journals, temporary files).
inline int leftovers(const fs::path& folder) {
    int n = 0;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    while (const dirent* e = ::readdir(d))
        if (std::string(e->d_name).rfind(".quorvel-", 0) == 0) ++n;
    ::closedir(d);
    return n;
}

// Runs `body` in a child process; its exit code, or 128 + the signal that
// ended it. `seconds` bounds it: a child that hangs is killed (SIGALRM).
inline int run_in_child(const std::function<int()>& body, unsigned seconds = 20) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// A small tmpfs of its own, mounted on a fresh folder; unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const fs::path& path() const { return dir_.path(); }
    bool remount_read_only() {
        return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       nullptr) == 0;
    }

private:
    TempDir dir_;
    bool mounted_ = false;
};

}  // namespace qv::faults
