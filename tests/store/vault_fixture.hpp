#pragma once
// A real vault in a temporary folder, with small helpers to put files there
// behind the vault's back and to read them again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <string>

#include "store/fs.hpp"
#include "store/vault.hpp"
#include "test_support.hpp"

namespace qv {

class VaultTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path root = dir.path() / "Tresor";

    // Writes a file under the root, creating its folders.
    void put(const std::string& relative, std::string_view text) {
        const fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        ASSERT_TRUE(write_file_safe(p, text).ok()) << relative;
    }
    std::string get(const std::string& relative) const {
        auto r = read_file(root / relative);
        return r ? *r : std::string("<missing>");
    }
    bool exists(const std::string& relative) const { return path_taken(root / relative); }

    Vault open() {
        auto v = Vault::open(root);
        EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.error());
        return v.ok() ? std::move(*v) : Vault{};
    }
    // Index of the note at `relative`; fails the test when there is none.
    static std::size_t index_of(const Vault& v, const fs::path& path) {
        for (std::size_t i = 0; i < v.notes.size(); ++i)
            if (same_path(v.notes[i].path, path)) return i;
        ADD_FAILURE() << "no note at " << path;
        return 0;
    }
    std::size_t at(const Vault& v, const std::string& relative) const { return index_of(v, root / relative); }
    static bool has_note(const Vault& v, const fs::path& path) {
        for (const Note& n : v.notes)
            if (same_path(n.path, path)) return true;
        return false;
    }
    // Every file under the root with its content, to show that a failed
    // operation left the disk exactly as it was.
    std::string snapshot() const {
        std::string out;
        std::vector<std::string> lines;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const auto rel = it->path().lexically_relative(root).string();
            if (it->is_directory())
                lines.push_back(rel + "/");
            else
                lines.push_back(rel + " = " + *read_file(it->path()));
        }
        std::sort(lines.begin(), lines.end());
        for (auto& l : lines) out += l + "\n";
        return out;
    }
};

// Limits the size of files this process may write, so that writes of more
// than `bytes` fail (EFBIG). Root is bound by it as well, unlike permission bits.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit l = old_;
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t old_handler_{};
};

}  // namespace qv
