#include "app/platform/x11_key_text.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xkbcommon/xkbcommon.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <algorithm>


namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// A key code counts as remapped this long after its mapping changed.
constexpr auto kRemappedFor = std::chrono::seconds(5);
// How long GLFW's report waits for this reader to have seen the press.
constexpr auto kWaitForPress = std::chrono::milliseconds(200);

struct Press {
    unsigned keycode = 0;
    bool remapped = false;
    std::u32string text;
};

class Reader final : public KeyTextReader {
public:
    Reader(Display* dpy, Window window) : dpy_(dpy), window_(window) {
        if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
        XSelectInput(dpy_, window_, KeyPressMask);
        // With the keyboard extension in use, mapping changes come as its events.
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (XkbQueryExtension(dpy_, &opcode, &xkb_event_, &error, &major, &minor))
            XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        else
            xkb_event_ = -1;
        XFlush(dpy_);
        thread_ = std::thread([this] { run(); });
        // The reader must see a press within milliseconds of its mapping
        // change, also while the frames keep every core busy: it sleeps almost
        // always and wakes first when it may (allowed with the capability only).
        sched_param prio{};
        prio.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &prio);
    }

    ~Reader() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
        thread_.join();
        XCloseDisplay(dpy_);
        for (int fd : wake_)
            if (fd >= 0) close(fd);
    }

    std::optional<std::u32string> text_of_next_press(unsigned keycode) override {
        std::unique_lock lock(mutex_);
        if (gave_up_) return std::nullopt;
        const auto deadline = Clock::now() + kWaitForPress;
        while (true) {
            // Presses GLFW did not report (it skips some) are passed over.
            while (!presses_.empty() && presses_.front().keycode != keycode) presses_.pop_front();
            if (!presses_.empty()) break;
            if (stop_ || arrived_.wait_until(lock, deadline) == std::cv_status::timeout) {
                // This connection does not see the window's presses (or fell far
                // behind): GLFW's own text from now on, and no more waiting.
                gave_up_ = true;
                presses_.clear();
                return std::nullopt;
            }
        }
        Press p = std::move(presses_.front());
        presses_.pop_front();
        // Seen too late to tell: GLFW's own text is all there is.
        if (!p.remapped || p.text.empty()) return std::nullopt;
        return std::move(p.text);
    }

private:
    void run() {
        const int fd = ConnectionNumber(dpy_);
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) return;
            }
            if (!XPending(dpy_)) {
                pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
                if (poll(fds, wake_[0] >= 0 ? 2 : 1, -1) < 0) continue;
                if (fds[1].revents & POLLIN) return;
                continue;
            }
            XEvent ev;
            XNextEvent(dpy_, &ev);
            if (ev.type == MappingNotify) {
                if (ev.xmapping.request == MappingKeyboard)
                    mark_changed(ev.xmapping.first_keycode, ev.xmapping.count);
                continue;
            }
            if (xkb_event_ >= 0 && ev.type == xkb_event_) {
                const auto* xkb = reinterpret_cast<const XkbEvent*>(&ev);
                if (xkb->any.xkb_type == XkbMapNotify) mark_changed(xkb->map.first_key_sym, xkb->map.num_key_syms);
                continue;
            }
            if (ev.type != KeyPress || ev.xkey.keycode == 0) continue;
            // GLFW does not report a press with the time of the key's last press.
            const unsigned k = ev.xkey.keycode & 0xFF;
            if (last_time_[k] == ev.xkey.time) continue;
            last_time_[k] = ev.xkey.time;
            Press p;
            p.keycode = ev.xkey.keycode;
            p.remapped = Clock::now() - changed_[k] < kRemappedFor;
            if (p.remapped) p.text = lookup(ev.xkey);
            {
                std::lock_guard lock(mutex_);
                if (gave_up_) continue;
                presses_.push_back(std::move(p));
                if (presses_.size() > 256) presses_.pop_front();
            }
            arrived_.notify_all();
        }
    }

    void mark_changed(int first, int count) {
        const auto now = Clock::now();
        for (int k = std::max(first, 0); k < first + count && k < 256; ++k) changed_[k] = now;
    }

    // The character the key makes now, asked of the server itself: the
    // library's cached keyboard description may still be one change behind.
    // As GLFW would pass it on: no control characters, nothing while Strg or
    // Alt is held.
    std::u32string lookup(const XKeyEvent& key) {
        if (key.state & (ControlMask | Mod1Mask)) return {};
        int per_key = 0;
        KeySym* syms = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(key.keycode), 1, &per_key);
        if (!syms) return {};
        KeySym sym = syms[0];
        if ((key.state & ShiftMask) && per_key > 1 && syms[1] != NoSymbol) sym = syms[1];
        XFree(syms);
        const char32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
        if (c < 32 || (c > 126 && c < 160)) return {};
        return std::u32string(1, c);
    }

    Display* dpy_;
    Window window_;
    int xkb_event_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::array<Clock::time_point, 256> changed_{};
    std::array<Time, 256> last_time_{};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Press> presses_;
    bool stop_ = false;
    bool gave_up_ = false;
};

}  // namespace

std::unique_ptr<KeyTextReader> KeyTextReader::start(unsigned long window) {
    if (!window) return nullptr;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    return std::make_unique<Reader>(dpy, static_cast<Window>(window));
}

}  // namespace qv
