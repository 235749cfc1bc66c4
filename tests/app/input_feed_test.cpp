/*
 * Checks that input arriving faster than frames are drawn is neither lost nor reordered, and that
 * modifiers stay with the right keys. Events are queued before any frame runs, then frames are
 * drawn until the queue is empty. A handler writes what it saw in each frame into one string of
 * short codes, and that string is compared with the expected one.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "app/headless.hpp"
#include "app/shortcuts.hpp"

using namespace qv;

namespace {

// Records per frame the typed text, the editing keys pressed and the
// modifiers held while they were pressed, and the shortcuts that fired.
struct Probe : FrameHandler {
    // Codes: typed characters as they are, "<" Backspace, "L" left arrow, "E" End, "^" and "+" in
    // front of a key for Strg and Umschalt, "[new]" for the new-note shortcut.
    std::string seen;
    int frames = 0;
    void update(FrameIO&) override {
        ++frames;
        const ImGuiIO& io = ImGui::GetIO();
        // Characters are written before the keys of the same frame, so a key followed by text
        // comes out right only if the two reach different frames. The cast limits the tests to
        // ASCII.
        for (ImWchar c : io.InputQueueCharacters) seen += static_cast<char>(c);
        auto mods = [&] { return std::string(io.KeyCtrl ? "^" : "") + (io.KeyShift ? "+" : ""); };
        // Passing false turns key repeat off, so a key held over several frames is written once.
        if (ImGui::IsKeyPressed(ImGuiKey_Backspace, false)) seen += mods() + "<";
        if (ImGui::IsKeyPressed(ImGuiKey_LeftArrow, false)) seen += mods() + "L";
        if (ImGui::IsKeyPressed(ImGuiKey_End, false)) seen += mods() + "E";
        if (read_shortcuts().new_note) seen += "[new]";
    }
    void on_exit() override {}
};

}  // namespace

TEST(InputFeed, QuickTapsAreNeverLost) {
    Headless h;
    Probe p;
    for (int i = 0; i < 5; ++i) h.tap(ImGuiKey_N, ImGuiMod_Ctrl);  // all between two frames
    h.frames_until_idle(p);
    EXPECT_EQ(p.seen, "[new][new][new][new][new]");
}

TEST(InputFeed, TextAndKeysKeepTheirOrder) {
    Headless h;
    Probe p;
    h.type(U"ab");
    h.tap(ImGuiKey_Backspace);
    // If "c" shared a frame with the Backspace before it, the result would begin with "abc<".
    h.type(U"c");
    h.tap(ImGuiKey_LeftArrow, ImGuiMod_Shift);
    h.type(U"d");
    h.frames_until_idle(p);
    EXPECT_EQ(p.seen, "ab<c+Ld");
}

// A key is seen with the modifiers held when it went down, however fast they
// change around it, and a modifier never reaches keys pressed before it.
TEST(InputFeed, ModifiersBelongToTheKeysPressedWithThem) {
    // The lambdas capture nothing, so they convert to plain function pointers. The expected text
    // uses the codes of Probe.
    struct Case {
        const char* name;
        void (*events)(InputFeed&);
        const char* expect;
    } cases[] = {
        {"Strg released before the key",
         [](InputFeed& in) {
             in.key(ImGuiKey_LeftCtrl, true);
             in.key(ImGuiKey_End, true);
             // Strg goes up while End is still down. Merged into one frame, these events would
             // show End without Strg and give "E".
             in.key(ImGuiKey_LeftCtrl, false);
             in.key(ImGuiKey_End, false);
         },
         "^E"},
        {"Umschalt released before the key",
         [](InputFeed& in) {
             in.key(ImGuiKey_LeftShift, true);
             in.key(ImGuiKey_LeftArrow, true);
             in.key(ImGuiKey_LeftShift, false);
             in.key(ImGuiKey_LeftArrow, false);
         },
         "+L"},
        {"Strg pressed right after a letter",
         [](InputFeed& in) {
             in.key(ImGuiKey_N, true);
             in.character(U'n');
             // Strg must not reach back to the N that is still held, or the new-note shortcut
             // would fire after the letter.
             in.key(ImGuiKey_LeftCtrl, true);
             in.key(ImGuiKey_N, false);
             in.key(ImGuiKey_LeftCtrl, false);
         },
         "n"},
        {"Strg pressed right after typed text",
         [](InputFeed& in) {
             in.character(U'x');
             in.key(ImGuiKey_LeftCtrl, true);
             in.key(ImGuiKey_End, true);
             in.key(ImGuiKey_End, false);
             in.key(ImGuiKey_LeftCtrl, false);
         },
         "x^E"},
        {"Strg held before the window had the focus",
         [](InputFeed& in) {
             // Sets the modifier state without a key event, since the press itself happened while
             // another window had the focus.
             in.modifiers(ImGuiMod_Ctrl);
             in.key(ImGuiKey_N, true);
             in.key(ImGuiKey_N, false);
         },
         "[new]"},
        {"losing the focus releases Strg",
         [](InputFeed& in) {
             in.key(ImGuiKey_LeftCtrl, true);
             // No key-up for Strg arrives after this, so the loss of focus has to release it;
             // otherwise End would read "^E".
             in.focus(false);
             in.focus(true);
             in.key(ImGuiKey_End, true);
             in.key(ImGuiKey_End, false);
         },
         "E"},
        {"either Strg key; both must go up",
         [](InputFeed& in) {
             in.key(ImGuiKey_LeftCtrl, true);
             in.key(ImGuiKey_RightCtrl, true);
             // The right key still holds Strg, so the first End gives "^E". After both are up the
             // second gives "E".
             in.key(ImGuiKey_LeftCtrl, false);
             in.key(ImGuiKey_End, true);
             in.key(ImGuiKey_End, false);
             in.key(ImGuiKey_RightCtrl, false);
             in.key(ImGuiKey_End, true);
             in.key(ImGuiKey_End, false);
         },
         "^EE"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh run, because some end with Strg still held.
        Headless h;
        Probe p;
        c.events(h.input());
        h.frames_until_idle(p);
        EXPECT_EQ(p.seen, c.expect) << c.name;
        EXPECT_FALSE(h.input().pending()) << c.name;
    }
}
