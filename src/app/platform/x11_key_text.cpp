#include "app/platform/x11_key_text.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/record.h>
#include <xkbcommon/xkbcommon.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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

// The character a key with these symbols makes in this modifier state, as GLFW
// would pass it on: no control characters, nothing while Strg or Alt is held.
std::u32string text_of(const KeySym* syms, int per_key, unsigned state) {
    if (per_key < 1 || (state & (ControlMask | Mod1Mask))) return {};
    KeySym sym = syms[0];
    if ((state & ShiftMask) && per_key > 1 && syms[1] != NoSymbol) {
        sym = syms[1];
    } else if (state & (ShiftMask | LockMask)) {
        // A key with one symbol makes its capital with Umschalt or the lock.
        KeySym lower = 0, upper = 0;
        XConvertCase(sym, &lower, &upper);
        sym = upper;
    }
    const char32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
    if (c < 32 || (c > 126 && c < 160)) return {};
    return std::u32string(1, c);
}

uint16_t card16(const unsigned char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t card32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class Reader final : public KeyTextReader {
public:
    // The connections are opened and set up on the reader's thread, while the
    // first frame is drawn; presses before it is ready keep GLFW's text.
    explicit Reader(Window window) : window_(window) {
        if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] {
            if (set_up()) run();
        });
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
        if (dpy_ && data_) {
            // The server answers nothing else on the data connection until
            // the recording ends.
            XRecordDisableContext(dpy_, context_);
            XSync(dpy_, False);
            XCloseDisplay(data_);
            XRecordFreeContext(dpy_, context_);
        }
        if (dpy_) XCloseDisplay(dpy_);
        for (int fd : wake_)
            if (fd >= 0) close(fd);
    }

    std::optional<std::u32string> text_of_next_press(unsigned keycode) override {
        std::unique_lock lock(mutex_);
        if (gave_up_ || !ready_) return std::nullopt;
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
    void set_ready() {
        std::lock_guard lock(mutex_);
        ready_ = true;
    }

    bool set_up() {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_) return false;
        data_ = XOpenDisplay(nullptr);
        if (data_ && start_recording()) return true;  // ready with the start of the recording
        if (data_) XCloseDisplay(data_);
        data_ = nullptr;
        XSelectInput(dpy_, window_, KeyPressMask);
        // With the keyboard extension in use, mapping changes come as its events.
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (XkbQueryExtension(dpy_, &opcode, &xkb_event_, &error, &major, &minor))
            XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        else
            xkb_event_ = -1;
        XSync(dpy_, False);
        set_ready();
        return true;
    }

    // Where the server has the RECORD extension, it hands us, in the order it
    // carries them out, every client's change of key symbols (with the
    // symbols) and the key presses it delivers to this window. A press's
    // character is then known from what came before it, with no question to
    // the server that could be answered after the mapping has moved on.
    bool start_recording() {
        int major = 0, minor = 0;
        if (!XRecordQueryVersion(dpy_, &major, &minor)) return false;
        XRecordRange* changes = XRecordAllocRange();
        XRecordRange* ours = XRecordAllocRange();
        bool ok = changes && ours;
        if (ok) {
            changes->core_requests.first = changes->core_requests.last = X_ChangeKeyboardMapping;
            *ours = *changes;
            ours->delivered_events.first = ours->delivered_events.last = KeyPress;
            XRecordClientSpec all = XRecordAllClients;
            XRecordClientSpec window_client = window_;
            context_ = XRecordCreateContext(dpy_, 0, &all, 1, &changes, 1);
            ok = context_ && XRecordRegisterClients(dpy_, context_, 0, &window_client, 1, &ours, 1);
            XSync(dpy_, False);
            ok = ok && XRecordEnableContextAsync(data_, context_, &Reader::intercepted, reinterpret_cast<XPointer>(this));
            XFlush(data_);
        }
        XFree(changes);
        XFree(ours);
        if (!ok && context_) XRecordFreeContext(dpy_, context_);
        if (!ok) context_ = 0;
        return ok;
    }

    static void intercepted(XPointer self, XRecordInterceptData* d) {
        auto* reader = reinterpret_cast<Reader*>(self);
        // Byte-swapped data (a client of the other byte order) is passed over.
        if (d->category == XRecordStartOfData) reader->set_ready();
        if (!d->client_swapped && d->data) {
            const size_t len = size_t(d->data_len) * 4;
            if (d->category == XRecordFromClient) reader->recorded_change(d->data, len);
            if (d->category == XRecordFromServer) reader->recorded_event(d->data, len);
        }
        XRecordFreeData(d);
    }

    // A ChangeKeyboardMapping request: key count, (length), first key code,
    // symbols per key, then the symbols.
    void recorded_change(const unsigned char* req, size_t len) {
        if (len < 8 || req[0] != X_ChangeKeyboardMapping) return;
        size_t head = 4;
        if (card16(req + 2) == 0) head += 4;  // a big request: its length follows
        if (len < head + 4) return;
        const unsigned count = req[1], first = req[head], per_key = req[head + 1];
        const unsigned char* syms = req + head + 4;
        if (per_key == 0 || len < head + 4 + size_t(count) * per_key * 4) return;
        const auto now = Clock::now();
        for (unsigned i = 0; i < count && first + i < 256; ++i) {
            auto& keysyms = recorded_[first + i];
            keysyms.resize(per_key);
            for (unsigned j = 0; j < per_key; ++j) keysyms[j] = card32(syms + (size_t(i) * per_key + j) * 4);
            changed_[first + i] = now;
        }
    }

    // A key press delivered to the window, as on the wire.
    void recorded_event(const unsigned char* ev, size_t len) {
        if (len < 32 || (ev[0] & 0x7F) != KeyPress || card32(ev + 12) != window_) return;
        const unsigned k = ev[1];
        const auto& keysyms = recorded_[k];
        pressed(k, card32(ev + 4), [&] {
            return text_of(keysyms.data(), int(keysyms.size()), card16(ev + 28));
        });
    }

    template <class Lookup>
    void pressed(unsigned keycode, Time time, Lookup&& lookup) {
        if (keycode == 0) return;
        // GLFW takes a press at the time of the key's last press (or earlier)
        // for an input method's copy of it and does not report it.
        const unsigned k = keycode & 0xFF;
        const Time since = time - last_time_[k];
        if (!(since == time || (since > 0 && since < (Time(1) << 31)))) return;
        last_time_[k] = time;
        Press p;
        p.keycode = keycode;
        p.remapped = Clock::now() - changed_[k] < kRemappedFor;
        if (p.remapped) p.text = lookup();
        {
            std::lock_guard lock(mutex_);
            if (gave_up_) return;
            presses_.push_back(std::move(p));
            if (presses_.size() > 256) presses_.pop_front();
        }
        arrived_.notify_all();
    }

    void run() {
        Display* const source = data_ ? data_ : dpy_;
        const int fd = ConnectionNumber(source);
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) return;
            }
            if (data_) {
                // Hands what has arrived to the interception callback.
                XRecordProcessReplies(data_);
            } else if (XPending(dpy_)) {
                read_event();
                continue;
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, wake_[0] >= 0 ? 2 : 1, -1) < 0) continue;
            if (fds[1].revents & POLLIN) return;
            if (fds[0].revents & (POLLERR | POLLHUP)) return;
        }
    }

    // Without recording: the presses and mapping changes of this connection.
    void read_event() {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == MappingNotify) {
            if (ev.xmapping.request == MappingKeyboard) mark_changed(ev.xmapping.first_keycode, ev.xmapping.count);
            return;
        }
        if (xkb_event_ >= 0 && ev.type == xkb_event_) {
            const auto* xkb = reinterpret_cast<const XkbEvent*>(&ev);
            if (xkb->any.xkb_type == XkbMapNotify) mark_changed(xkb->map.first_key_sym, xkb->map.num_key_syms);
            return;
        }
        if (ev.type != KeyPress) return;
        pressed(ev.xkey.keycode, ev.xkey.time, [&] { return lookup(ev.xkey); });
    }

    void mark_changed(int first, int count) {
        const auto now = Clock::now();
        for (int k = std::max(first, 0); k < first + count && k < 256; ++k) changed_[k] = now;
    }

    // The character the key makes now, asked of the server itself: the
    // library's cached keyboard description may still be one change behind.
    std::u32string lookup(const XKeyEvent& key) {
        if (key.state & (ControlMask | Mod1Mask)) return {};
        int per_key = 0;
        KeySym* syms = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(key.keycode), 1, &per_key);
        if (!syms) return {};
        std::u32string text = text_of(syms, per_key, key.state);
        XFree(syms);
        return text;
    }

    Display* dpy_ = nullptr;
    Display* data_ = nullptr;  // the recording's data connection, or null
    Window window_;
    XRecordContext context_ = 0;
    int xkb_event_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::array<Clock::time_point, 256> changed_{};
    std::array<Time, 256> last_time_{};
    std::array<std::vector<KeySym>, 256> recorded_{};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Press> presses_;
    bool stop_ = false;
    bool ready_ = false;
    bool gave_up_ = false;
};

}  // namespace

std::unique_ptr<KeyTextReader> KeyTextReader::start(unsigned long window) {
    if (!window) return nullptr;
    return std::make_unique<Reader>(static_cast<Window>(window));
}

}  // namespace qv
