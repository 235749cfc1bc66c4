#pragma once
// An owned file descriptor and the loops that read and write all of a buffer.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd = o.release();
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
    explicit operator bool() const { return fd >= 0; }
};

// Writes all of `data` at the file position; false with errno set on failure.
inline bool write_all(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads from the file position to the end, straight into `out` (appended);
// 0, or the error number (EFBIG once more than `max` bytes came). `expected`
// is the size the file's metadata gave: a read that stops short exactly
// there is the end, anything else reads on until a read gives nothing, so
// that a file that grows meanwhile is read whole.
inline int read_all(int fd, std::string& out, std::size_t max, std::size_t expected = 0) {
    const std::size_t start = out.size();
    out.resize(start + expected + 1);
    std::size_t got = 0;
    for (;;) {
        if (start + got == out.size()) out.resize(out.size() * 2 + 4096);
        const std::size_t want = out.size() - start - got;
        const ssize_t n = ::read(fd, out.data() + start + got, want);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            out.resize(start + got);
            return err;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > max) {
            out.resize(start + got);
            return EFBIG;
        }
        if (static_cast<std::size_t>(n) < want && got == expected) break;
    }
    out.resize(start + got);
    return 0;
}

}  // namespace qv
