#pragma once
// Helper programs for the platform tests (Xvfb, dbus-daemon, xdotool),
// started without a shell and ended when their owner goes. Every wait here
// has a bound: a helper that hangs fails the test, it never hangs the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qv::test {

// Waits up to `timeout` for `pid` to end; true when it was reaped (or is not ours).
inline bool wait_exit(pid_t pid, std::chrono::milliseconds timeout, int* status = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            if (status) *status = r == pid ? st : -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Asks `pid` to end, and kills it when it has not ended after `grace`.
inline void stop_process(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5)) {
    kill(pid, SIGTERM);
    if (wait_exit(pid, grace)) return;
    kill(pid, SIGKILL);
    wait_exit(pid, std::chrono::seconds(10));
}

// Runs `argv` with `out_fd` of the child writing into a pipe; the first line
// written there is returned by first_line().
class Child {
public:
    Child(const std::vector<std::string>& argv, int out_fd) {
        // Close-on-exec: no other helper started later holds this pipe open.
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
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
        if (pid_ > 0) stop_process(pid_);
        if (read_fd_ >= 0) close(read_fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }

    std::optional<std::string> first_line(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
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

// Runs a program to its end; returns its exit status (-1 when it could not
// start, did not end within `timeout` and was killed, or died of a signal).
inline int run_program(const std::vector<std::string>& argv,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    if (!wait_exit(pid, timeout, &status)) {
        stop_process(pid, std::chrono::seconds(1));
        return -1;
    }
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
        if (!n || n->empty()) {
            delete xvfb;  // a server that was too slow to start is not left running
            xvfb = nullptr;
            return std::string();
        }
        const std::string display = ":" + *n;
        setenv("DISPLAY", display.c_str(), 1);
        std::atexit([] { delete xvfb; });
        return display;
    }();
    return name;
}

}  // namespace qv::test
