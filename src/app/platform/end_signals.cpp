/*
 * Turns the ending signals into a flag to poll and a byte in a pipe for a thread asleep on it;
 * both pipe ends are non-blocking, so a full pipe cannot stall a handler.
 */
#include "app/platform/end_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qv {

namespace {

volatile sig_atomic_t g_arrived = 0;
int g_pipe[2] = {-1, -1};

void poke() {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    if (g_pipe[1] >= 0) (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void on_end_signal(int) {
    g_arrived = 1;
    poke();
}

}  // namespace

void install_end_signals() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

bool end_signal_arrived() { return g_arrived != 0; }

int end_signal_fd() { return g_pipe[0]; }

void wake_end_signal_waiter() { poke(); }

}  // namespace qv
