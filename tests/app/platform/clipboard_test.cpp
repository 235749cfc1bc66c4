// Clipboard images read from another X11 client, under a private Xvfb: a
// small clipboard owner in the test serves TARGETS and the image, directly or
// in INCR chunks.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "app/platform/x11_clipboard.hpp"
#include "child_process.hpp"
#include "store/image_codec.hpp"

// Xlib defines Status as a macro: after our own headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// One target the owner advertises: `type` is the X atom name, `bytes` is sent unchanged, so it
// need not be a valid image of that type.
struct Offer {
    std::string type;
    std::string bytes;
};

// Owns CLIPBOARD on its own connection and answers requests on a thread.
class TestOwner {
public:
    // Takes the selection before the serving thread exists, so `dpy_`, `win_` and `ok_` need no
    // lock: the thread only starts once they are set. With `answer` false, requests are recorded
    // but never replied to. An `incr_chunk` of 0 sends any size in one piece. A test must check
    // ok() first, since failure to connect or to become owner shows up only there.
    TestOwner(std::vector<Offer> offers, bool answer = true, std::size_t incr_chunk = 0)
        : offers_(std::move(offers)), answer_(answer), chunk_(incr_chunk) {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_) return;
        win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
        // The previous owner's departure may still be in flight: try again.
        for (int i = 0; i < 100 && !ok_; ++i) {
            if (i > 0) std::this_thread::sleep_for(10ms);
            XSetSelectionOwner(dpy_, clipboard_, win_, CurrentTime);
            XSync(dpy_, False);
            ok_ = XGetSelectionOwner(dpy_, clipboard_) == win_;
        }
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the thread uses `dpy_` until serve() returns, so it is joined before the
    // connection closes. Closing the connection destroys the window and with it the ownership of
    // CLIPBOARD.
    ~TestOwner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return ok_; }
    unsigned long window() const { return win_; }
    // Returns a copy under the lock, because the serving thread may still append to the list.
    std::vector<std::string> requested() {
        std::lock_guard<std::mutex> lock(m_);
        return requested_;
    }
    int chunks_sent() const { return chunks_; }

private:
    // An INCR transfer in progress. It holds its own copy of the bytes, and `pos` is the offset of
    // the next chunk.
    struct Transfer {
        std::string data;
        std::size_t pos = 0;
        Atom type = None;
        bool done = false;
    };

    // Event loop of the owner. A SelectionRequest gets its data at once or opens an INCR transfer;
    // after that, each time the requestor deletes the property, the next chunk is written. State
    // that only this thread needs stays local.
    void serve() {
        const Atom targets = XInternAtom(dpy_, "TARGETS", False);
        const Atom incr = XInternAtom(dpy_, "INCR", False);
        // Keyed by requestor window and property, the pair a PropertyNotify carries, so that a
        // deletion finds its transfer.
        std::map<std::pair<Window, Atom>, Transfer> transfers;
        while (!stop_) {
            // Only polls when Xlib's own queue is empty, as events already read from the socket
            // would not wake poll(). The 20 ms bound is what lets the loop notice `stop_` without
            // any event coming in.
            if (XPending(dpy_) == 0) {
                pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
                poll(&p, 1, 20);
                continue;
            }
            XEvent ev;
            XNextEvent(dpy_, &ev);
            if (ev.type == SelectionRequest) {
                const XSelectionRequestEvent& rq = ev.xselectionrequest;
                char* name = XGetAtomName(dpy_, rq.target);
                {
                    // Recorded before the `answer_` check, so even a silent owner shows what it
                    // was asked for.
                    std::lock_guard<std::mutex> lock(m_);
                    requested_.push_back(name ? name : "");
                }
                const std::string target = name ? name : "";
                if (name) XFree(name);
                if (!answer_) continue;
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.requestor = rq.requestor;
                reply.selection = rq.selection;
                reply.target = rq.target;
                reply.time = rq.time;
                // None tells the requestor that the conversion was refused; it stays so when no
                // offer matches the target.
                reply.property = None;
                if (rq.target == targets) {
                    // Xlib expects format 32 data as an array of long, even where long has 64
                    // bits.
                    std::vector<long> atoms{static_cast<long>(targets)};
                    for (const auto& o : offers_) atoms.push_back(static_cast<long>(XInternAtom(dpy_, o.type.c_str(), False)));
                    XChangeProperty(dpy_, rq.requestor, rq.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
                    reply.property = rq.property;
                } else {
                    for (const auto& o : offers_) {
                        if (o.type != target) continue;
                        if (chunk_ == 0 || o.bytes.size() <= chunk_) {
                            XChangeProperty(dpy_, rq.requestor, rq.property, rq.target, 8, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(o.bytes.data()),
                                            static_cast<int>(o.bytes.size()));
                        } else {
                            // Deletions must be selected before the INCR property is written: the
                            // requestor may delete it immediately, and a missed deletion would
                            // stall the transfer.
                            XSelectInput(dpy_, rq.requestor, PropertyChangeMask);
                            long size = static_cast<long>(o.bytes.size());
                            XChangeProperty(dpy_, rq.requestor, rq.property, incr, 32, PropModeReplace,
                                            reinterpret_cast<unsigned char*>(&size), 1);
                            // Starts at offset 0 with nothing sent; the INCR property just written
                            // carries only the total size.
                            transfers[{rq.requestor, rq.property}] = Transfer{o.bytes, 0, rq.target, false};
                        }
                        reply.property = rq.property;
                    }
                }
                XSendEvent(dpy_, rq.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                XFlush(dpy_);
            } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
                auto it = transfers.find({ev.xproperty.window, ev.xproperty.atom});
                // Covers deletions outside a transfer, such as the one of the empty chunk that
                // ended it.
                if (it == transfers.end()) continue;
                Transfer& t = it->second;
                // Zero once everything is sent, and that empty write is the end mark of INCR. For
                // example, 150000 bytes in chunks of 65536 go out as 65536, 65536, 18928 and 0,
                // which adds 4 to `chunks_`.
                const std::size_t n = std::min(chunk_, t.data.size() - t.pos);
                XChangeProperty(dpy_, ev.xproperty.window, ev.xproperty.atom, t.type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(t.data.data() + t.pos), static_cast<int>(n));
                t.pos += n;
                ++chunks_;
                if (n == 0) transfers.erase(it);
                XFlush(dpy_);
            }
        }
    }

    std::vector<Offer> offers_;
    bool answer_;
    std::size_t chunk_;
    Display* dpy_ = nullptr;
    Window win_ = 0;
    Atom clipboard_ = None;
    bool ok_ = false;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> chunks_{0};
    std::mutex m_;
    std::vector<std::string> requested_;
};

// The fixed seed gives the same pixels on every run. Alpha is random as well, so a comparison also
// catches a changed alpha channel. The cast comes first so that the product is computed in size_t.
RgbaImage noise_image(std::uint32_t w, std::uint32_t h) {
    RgbaImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    std::mt19937 rng(7);
    for (auto& b : img.pixels) b = static_cast<std::uint8_t>(rng());
    return img;
}

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::private_display().empty()) GTEST_SKIP() << "Xvfb could not start";
        static const bool once = [] {
            // Has to be the first Xlib call of the process, since the owner and the reader use
            // Xlib from two threads.
            XInitThreads();
            // A requestor that gave up has destroyed its window: the test
            // owner's late writes to it fail, which is no test failure.
            XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
            return true;
        }();
        (void)once;
    }
    // Room for a loaded machine: reads that succeed end as soon as they
    // have the data; the time-out itself is tested with a silent owner.
    ClipboardReadOptions options() const {
        ClipboardReadOptions o;
        o.timeout = 10s;
        return o;
    }
};

TEST_F(Clipboard, PngIsReadAndDecoded) {
    const RgbaImage img = noise_image(3, 2);
    auto png = encode_png_rgba(img);
    ASSERT_TRUE(png);
    // Text and JPEG are offered as well: PNG wins.
    TestOwner owner({{"UTF8_STRING", "hallo"}, {"image/jpeg", "not used"}, {"image/png", *png}});
    ASSERT_TRUE(owner.ok());
    const auto got = read_clipboard_image(options());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 3u);
    EXPECT_EQ(got->height, 2u);
    EXPECT_EQ(got->pixels, img.pixels);
    // The list is exact: one question for the targets, then one for the chosen type and none for
    // the others.
    EXPECT_EQ(owner.requested(), (std::vector<std::string>{"TARGETS", "image/png"}));
}

TEST_F(Clipboard, LargeImageArrivesInIncrChunks) {
    const RgbaImage img = noise_image(700, 500);  // noise does not compress: about 1.4 MB
    auto png = encode_png_rgba(img);
    ASSERT_TRUE(png);
    TestOwner owner({{"image/png", *png}}, true, 64 * 1024);
    ASSERT_TRUE(owner.ok());
    const auto data = read_clipboard_image_data(options());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->type, "image/png");
    EXPECT_EQ(data->bytes.size(), png->size());
    EXPECT_TRUE(data->bytes == *png);
    // 1.4 MB in 64 KiB pieces makes more than 20 writes, so passing 10 proves the data did not
    // come in one piece.
    EXPECT_GT(owner.chunks_sent(), 10);
    const auto got = read_clipboard_image(options());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pixels, img.pixels);
}

TEST_F(Clipboard, BmpIsTakenWhenThereIsNoPng) {
    TestOwner owner({{"image/jpeg", "j"}, {"image/bmp", "b"}});
    ASSERT_TRUE(owner.ok());
    const auto data = read_clipboard_image_data(options());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->type, "image/bmp");
    EXPECT_EQ(data->bytes, "b");
    // Undecodable bytes are no image.
    EXPECT_FALSE(read_clipboard_image(options()));
}

TEST_F(Clipboard, NoImageGivesNothing) {
    {
        TestOwner owner({{"UTF8_STRING", "nur Text"}, {"text/plain", "nur Text"}});
        ASSERT_TRUE(owner.ok());
        EXPECT_FALSE(read_clipboard_image_data(options()));
        // Without an image among the targets, no data is requested at all.
        EXPECT_EQ(owner.requested(), (std::vector<std::string>{"TARGETS"}));
    }
    // The owner went away with its window: no owner at all.
    EXPECT_FALSE(read_clipboard_image_data(options()));
}

TEST_F(Clipboard, SilentOwnerIsGivenUpOnAfterTheTimeout) {
    TestOwner owner({{"image/png", "x"}}, /*answer=*/false);
    ASSERT_TRUE(owner.ok());
    ClipboardReadOptions o = options();
    o.timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(read_clipboard_image_data(o));
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the reader really waited, the upper one that it used the 300 ms
    // and not the 10 s of the fixture.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 1500ms);
}

TEST_F(Clipboard, OurOwnClipboardIsNotAsked) {
    const RgbaImage img = noise_image(2, 2);
    auto png = encode_png_rgba(img);
    ASSERT_TRUE(png);
    TestOwner owner({{"image/png", *png}});
    ASSERT_TRUE(owner.ok());
    ClipboardReadOptions o = options();
    o.own_owner = owner.window();
    EXPECT_FALSE(read_clipboard_image_data(o));
    // Not even TARGETS was requested: the owner's window alone decides.
    EXPECT_TRUE(owner.requested().empty());
    o.own_owner = owner.window() + 1;  // someone else's window: read as usual
    EXPECT_TRUE(read_clipboard_image_data(o));
}

TEST_F(Clipboard, OversizedTransferIsDropped) {
    // 300 KiB exceeds the 64 KiB chunk and therefore goes by INCR, with a limit of 100 KiB that
    // the second chunk would already pass. That the bytes are no PNG plays no part, as this call
    // does not decode.
    TestOwner owner({{"image/png", std::string(300 * 1024, 'x')}}, true, 64 * 1024);
    ASSERT_TRUE(owner.ok());
    ClipboardReadOptions o = options();
    o.max_bytes = 100 * 1024;
    EXPECT_FALSE(read_clipboard_image_data(o));
}

}  // namespace
}  // namespace qv
