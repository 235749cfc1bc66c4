// A test that runs far longer than any of these should is stopped here, with
// the stacks of all its threads in the log, well before the test runner's own
// time-out would end it without telling where it stood.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "child_process.hpp"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kLimit{120};

// Lives as long as the process: its thread may still wait while gtest
// tears its listeners down at exit.
struct WatchState {
    std::mutex m;
    std::condition_variable cv;
    std::string name;
    Clock::time_point deadline;
    bool armed = false;
};

void watch(WatchState& s) {
    std::unique_lock<std::mutex> lock(s.m);
    for (;;) {
        if (!s.armed) {
            s.cv.wait(lock);
            continue;
        }
        if (Clock::now() < s.deadline) {
            s.cv.wait_until(lock, s.deadline);
            continue;
        }
        std::fprintf(stderr, "\n*** %s still runs after %lld s; the stacks of its threads:\n", s.name.c_str(),
                     static_cast<long long>(kLimit.count()));
        std::fflush(stderr);
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        test::run_program({"gdb", "-p", std::to_string(getpid()), "-batch", "-ex", "thread apply all bt"},
                          std::chrono::seconds(60));
        std::abort();
    }
}

class Watchdog : public ::testing::EmptyTestEventListener {
public:
    Watchdog() : s_(*new WatchState) {
        std::thread([&s = s_] { watch(s); }).detach();
    }

    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard<std::mutex> lock(s_.m);
        s_.name = std::string(info.test_suite_name()) + "." + info.name();
        s_.deadline = Clock::now() + kLimit;
        s_.armed = true;
        s_.cv.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(s_.m);
        s_.armed = false;
        s_.cv.notify_all();
    }

private:
    WatchState& s_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

}  // namespace
}  // namespace qv
