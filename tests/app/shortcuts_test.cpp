#include <gtest/gtest.h>

#include "app/keys.hpp"
#include "app/shortcuts.hpp"

using namespace qv;

TEST(Shortcuts, TableOfChords) {
    struct Case {
        int key;
        bool ctrl, shift;
        const char* expect;  // flags that fire: n s b i l h p, f (fullscreen toggle), e (escape), c (clean view)
    } cases[] = {
        {keys::N, true, false, "n"},  {keys::N, true, true, "n"},   {keys::N, false, false, ""},
        {keys::F, true, false, "s"},  {keys::F, true, true, "f"},   {keys::B, true, true, "b"},
        {keys::I, true, false, "i"},  {keys::I, true, true, ""},    {keys::K, true, true, "l"},
        {keys::H, true, false, ""},   {keys::H, true, true, "h"},   {keys::V, true, false, "p"},
        {keys::F11, false, false, "f"}, {keys::Escape, false, false, "e"}, {keys::E, true, false, "c"},
        {keys::E, true, true, ""},
    };
    for (const auto& c : cases) {
        FrameIO io;
        io.key_presses.push_back(KeyPress{c.key, c.ctrl, c.shift, false});
        const Shortcuts s = read_shortcuts(io);
        const FullscreenKeys fk = read_fullscreen_keys(io);
        std::string got;
        if (s.new_note) got += "n";
        if (s.search) got += "s";
        if (s.bold) got += "b";
        if (s.italic) got += "i";
        if (s.link) got += "l";
        if (s.highlight) got += "h";
        if (s.paste) got += "p";
        if (fk.toggle) got += "f";
        if (fk.escape) got += "e";
        if (clean_view_key(io)) got += "c";
        EXPECT_EQ(got, c.expect) << "key " << c.key << " ctrl " << c.ctrl << " shift " << c.shift;
    }
    FrameIO pasted;
    pasted.paste_event = true;
    EXPECT_TRUE(read_shortcuts(pasted).paste);
}
