/*
 * Checks at the level of raw key presses that fast input survives being spread over frames. A
 * handler stores one entry per frame in parallel lists, and the tests evaluate these after the
 * queue has run empty.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/headless.hpp"
#include "app/keys.hpp"

using namespace qv;

namespace {
// Records what the toolkit sees in each frame.
struct Probe : FrameHandler {
    std::vector<std::vector<KeyPress>> presses;
    std::vector<bool> n_down;
    std::vector<std::string> chars;
    void update(FrameIO& io) override {
        presses.push_back(io.key_presses);
        // The held state is recorded beside the presses, because a press could be reported in a
        // frame that never shows the key as down.
        n_down.push_back(ImGui::GetIO().KeysDown[keys::N]);
        std::string s;
        for (ImWchar c : ImGui::GetIO().InputQueueCharacters) s += static_cast<char>(c);
        chars.push_back(s);
    }
    void on_exit() override {}
};
}  // namespace

TEST(InputQueue, QuickTapsAreNeverLost) {
    Headless h;
    Probe p;
    for (int i = 0; i < 5; ++i) h.tap(keys::N, keys::ModCtrl);  // all between two frames
    h.frames_until_idle(p);
    int ctrl_n = 0, frames_n_down = 0;
    for (const auto& f : p.presses)
        for (const auto& k : f)
            if (k.key == keys::N && k.ctrl) ++ctrl_n;
    for (bool d : p.n_down) frames_n_down += d;
    EXPECT_EQ(ctrl_n, 5);
    EXPECT_EQ(frames_n_down, 5);  // each press seen down in a frame of its own
}

TEST(InputQueue, TextAndKeysKeepTheirOrder) {
    Headless h;
    Probe p;
    h.type(U"ab");
    h.tap(keys::Backspace);
    h.type(U"c");
    h.frames_until_idle(p);
    std::string seen;
    // Index i means the same frame in both lists. Characters go first, so "c" in the Backspace's
    // frame would give "abc<".
    for (std::size_t i = 0; i < p.chars.size(); ++i) {
        seen += p.chars[i];
        for (const auto& k : p.presses[i])
            if (k.key == keys::Backspace) seen += "<";
    }
    EXPECT_EQ(seen, "ab<c");
}
