#pragma once
// Helper programs for the platform tests (Xvfb, dbus-daemon, xdotool),
// started without a shell and ended when their owner goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace qv::test {

// Runs `argv` with `out_fd` of the child writing into a pipe; the first line
// written there is returned by first_line().
class Child {
public:
    Child(const std::vector<std::string>& argv, int out_fd) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], out_fd);
        for (const int quiet : {1, 2})
            if (quiet != out_fd) posix_spawn_file_actions_addopen(&fa, quiet, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        read_fd_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (read_fd_ >= 0) close(read_fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }

    std::optional<std::string> first_line(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{read_fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(read_fd_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int read_fd_ = -1;
};

// Runs a program to its end; returns its exit status (-1 when it could not start).
inline int run_program(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private Xvfb display for this test process, started on first use; its
// name is put into DISPLAY. Empty when Xvfb cannot start. -noreset: the
// server would otherwise reset whenever its last client leaves, refusing
// connections meanwhile.
inline const std::string& private_display() {
    static Child* xvfb = nullptr;
    static const std::string name = [] {
        xvfb = new Child({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"}, 3);
        const std::optional<std::string> n = xvfb->started() ? xvfb->first_line() : std::nullopt;
        if (!n || n->empty()) return std::string();
        const std::string display = ":" + *n;
        setenv("DISPLAY", display.c_str(), 1);
        std::atexit([] { delete xvfb; });
        return display;
    }();
    return name;
}

}  // namespace qv::test
