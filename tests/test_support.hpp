#pragma once
// Small fixtures shared by the test executables.
#include <fcntl.h>
#include <linux/fs.h>
// linux/fs.h defines BLOCK_SIZE, a name Dear ImGui's internal header uses.
#undef BLOCK_SIZE
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace qv {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qvtest-XXXXXX";
        char* made = mkdtemp(tmpl.data());
        path_ = made ? std::filesystem::path(made) : std::filesystem::path();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets (or with nullptr unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Makes a folder and its file unwritable: by permissions, or for root (whom
// permissions do not bind) by the immutable flag. False when neither works.
inline bool set_unwritable(const std::filesystem::path& folder, const std::filesystem::path& file, bool on) {
    if (::geteuid() != 0) {
        ::chmod(file.c_str(), on ? 0444 : 0644);
        return ::chmod(folder.c_str(), on ? 0555 : 0755) == 0;
    }
    bool ok = true;
    for (const std::filesystem::path& p : {file, folder}) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && ok;
        } else {
            ok = false;
        }
        ::close(fd);
    }
    return ok;
}

}  // namespace qv
