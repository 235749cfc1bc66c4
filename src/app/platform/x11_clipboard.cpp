/*
 * Fetches an image from another X client's clipboard by blocking the calling thread on a private,
 * short-lived display connection. A request names a target, the owner stores its answer in a
 * property on a hidden window, and the code waits for the event before reading and deleting that
 * property. This runs once for the list of targets and again for the chosen image type, with one
 * deadline covering both. Decoding to RGBA is a separate last step on the complete bytes.
 */
#include "app/platform/x11_clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// Owns the display connection and its 1x1 window, which is never mapped and exists to receive
// replies. If the display cannot be opened, both members stay empty and the destructor does
// nothing, so callers must check `display` before using `atom`.
struct Connection {
    Display* display = nullptr;
    Window window = 0;
    explicit Connection(const std::string& name) {
        display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // Chunked transfers are driven by PropertyNotify, which the server sends only to clients
        // that selected it, so this has to precede any request.
        XSelectInput(display, window, PropertyChangeMask);
    }
    ~Connection() {
        if (!display) return;
        if (window) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Atom atom(const char* name) const { return XInternAtom(display, name, False); }
};

// Waits for an event that `match` accepts; false when the deadline passes,
// also while other events keep arriving.
template <class Match>
bool wait_for(Display* d, Clock::time_point deadline, Match match, XEvent& out) {
    // Events that do not match are dropped, which is acceptable because nothing else reads this
    // connection. `out` is overwritten by rejected events too, so it is meaningful only when the
    // result is true.
    for (;;) {
        // XPending also flushes queued requests, so the owner sees them before the poll below
        // sleeps.
        while (XPending(d) > 0) {
            XNextEvent(d, &out);
            if (match(out)) return true;
            if (Clock::now() >= deadline) return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        // The cast above rounds down, so 1 ms is added to avoid waking just before the deadline. A
        // sleep is capped at one second, after which the loop checks again.
        poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
    }
}

struct Property {
    Atom type = None;  // None: the property does not exist
    int format = 0;
    std::string bytes;  // format-32 items arrive as longs, as Xlib hands them out
};

// Reads a whole property in pieces; deletes it after the last piece when asked.
bool read_property(Display* d, Window w, Atom prop, bool remove, std::size_t max_bytes, Property& out) {
    // Clearing first lets callers reuse one Property across reads without old bytes leaking in.
    out = Property{};
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is in 32-bit units, so one piece holds up to 4 MiB of property data. With
        // deletion requested, the server removes the property only when the piece reaches its end,
        // so earlier pieces leave it in place.
        if (XGetWindowProperty(d, w, prop, offset, 1L << 20, remove ? True : False, AnyPropertyType, &type, &format,
                               &count, &after, &data) != Success)
            return false;
        out.type = type;
        out.format = format;
        if (data) {
            // The limit and the buffer count bytes in client memory: where long is 8 bytes, three
            // format-32 items take 24 bytes here, not 12.
            const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
            if (out.bytes.size() + count * unit > max_bytes) {
                XFree(data);
                if (!remove) XDeleteProperty(d, w, prop);
                return false;
            }
            out.bytes.append(reinterpret_cast<const char*>(data), count * unit);
            XFree(data);
        }
        if (type == None || after == 0) return true;
        // Offsets are in 32-bit units whatever the format: 4194304 items of format 8 advance it by
        // 1048576, while format-32 items count one each.
        offset += static_cast<long>(format == 32 ? count : count * static_cast<unsigned long>(format) / 32);
    }
}

// Asks the owner to convert the selection into `target` on our window.
bool convert(const Connection& c, Atom selection, Atom target, Atom prop, Clock::time_point deadline) {
    XConvertSelection(c.display, selection, target, prop, c.window, CurrentTime);
    XEvent ev;
    const bool got = wait_for(
        c.display, deadline,
        [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == c.window &&
                   e.xselection.selection == selection && e.xselection.target == target;
        },
        ev);
    // An owner that refuses the target still answers, but with property None.
    return got && ev.xselection.property != None;
}

}  // namespace

const std::vector<std::string>& clipboard_image_types() {
    static const std::vector<std::string> types{"image/png", "image/bmp", "image/jpeg"};
    return types;
}

std::optional<std::size_t> pick_offered(const std::vector<unsigned long>& offered,
                                        const std::vector<unsigned long>& preferred) {
    // The order of `preferred` decides, not that of `offered`: offered {7, 9} with preferred {5,
    // 9, 7} gives index 1.
    for (std::size_t i = 0; i < preferred.size(); ++i)
        if (std::find(offered.begin(), offered.end(), preferred[i]) != offered.end()) return i;
    return std::nullopt;
}

std::optional<ClipboardData> read_clipboard_image_data(const ClipboardReadOptions& options) {
    // Fixed once and passed to each wait, so a slow first answer leaves less time for the image.
    const Clock::time_point deadline = Clock::now() + options.timeout;
    Connection c(options.display);
    if (!c.display) return std::nullopt;
    const Atom clipboard = c.atom("CLIPBOARD");
    const Atom targets = c.atom("TARGETS");
    const Atom incr = c.atom("INCR");
    const Atom prop = c.atom("QV_CLIPBOARD_IMAGE");

    const Window owner = XGetSelectionOwner(c.display, clipboard);
    // Our own window cannot answer while this thread waits: it holds text anyway.
    if (owner == None || (options.own_owner != 0 && owner == options.own_owner)) return std::nullopt;

    Property p;
    if (!convert(c, clipboard, targets, prop, deadline)) return std::nullopt;
    if (!read_property(c.display, c.window, prop, true, options.max_bytes, p) || p.format != 32) return std::nullopt;
    // Format 32 was checked above, so the bytes are a whole number of longs, each holding one
    // atom.
    std::vector<unsigned long> offered(p.bytes.size() / sizeof(long));
    for (std::size_t i = 0; i < offered.size(); ++i) {
        long v;
        std::copy_n(p.bytes.data() + i * sizeof(long), sizeof(long), reinterpret_cast<char*>(&v));
        offered[i] = static_cast<unsigned long>(v);
    }
    std::vector<unsigned long> preferred;
    // Kept in the order of clipboard_image_types(), so the picked index serves both for the atom
    // here and for the MIME name below.
    for (const std::string& t : clipboard_image_types()) preferred.push_back(c.atom(t.c_str()));
    const std::optional<std::size_t> pick = pick_offered(offered, preferred);
    if (!pick) return std::nullopt;

    const Atom target = preferred[*pick];
    if (!convert(c, clipboard, target, prop, deadline)) return std::nullopt;
    // Look at the type first: INCR means the data follows in chunks.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* head = nullptr;
    // A zero-length read without deletion reports the type and leaves the data in place. Deleting
    // here would already signal the owner to start sending chunks.
    if (XGetWindowProperty(c.display, c.window, prop, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                           &head) != Success)
        return std::nullopt;
    if (head) XFree(head);

    ClipboardData out;
    out.type = clipboard_image_types()[*pick];
    if (type != incr) {
        if (!read_property(c.display, c.window, prop, true, options.max_bytes, p) || p.type == None ||
            p.format != 8)
            return std::nullopt;
        out.bytes = std::move(p.bytes);
        return out;
    }
    // Deleting the INCR property asks for the first chunk; each chunk is
    // deleted after reading, which asks for the next; an empty one ends it.
    XDeleteProperty(c.display, c.window, prop);
    XFlush(c.display);
    for (;;) {
        if (Clock::now() >= deadline) return std::nullopt;  // an owner that keeps on sending
        XEvent ev;
        if (!wait_for(
                c.display, deadline,
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == c.window && e.xproperty.atom == prop &&
                           e.xproperty.state == PropertyNewValue;
                },
                ev))
            return std::nullopt;
        // The limit applies to the sum of the chunks, so each read gets only what remains: with a
        // limit of 100 and 60 bytes taken, a chunk of 41 fails.
        if (!read_property(c.display, c.window, prop, true, options.max_bytes - out.bytes.size(), p))
            return std::nullopt;
        if (p.type == None) continue;  // an older notice: the chunk was already taken
        // Tested before the format, so the closing empty chunk may have any format.
        if (p.bytes.empty()) break;
        if (p.format != 8) return std::nullopt;
        out.bytes += p.bytes;
        XFlush(c.display);
    }
    return out;
}

std::optional<RgbaImage> read_clipboard_image(const ClipboardReadOptions& options) {
    const std::optional<ClipboardData> data = read_clipboard_image_data(options);
    // A chunked transfer that ends at once succeeds with no bytes, which counts as no image here.
    if (!data || data->bytes.empty()) return std::nullopt;
    Result<RgbaImage> image = decode_image_rgba(data->bytes);
    if (!image) return std::nullopt;
    return std::move(*image);
}

}  // namespace qv
