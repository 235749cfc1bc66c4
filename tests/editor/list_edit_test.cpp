#include <gtest/gtest.h>

#include "editor/model/list_edit.hpp"
#include "store/text.hpp"

using namespace qv;

namespace {
// Types Enter at the end of `line` (the break is already in, as the field does it)
// and gives the text with "|" where the cursor lands.
std::string enter_after(std::string before, std::string after = "") {
    std::string text = before + "\n" + after;
    std::size_t cursor = char_count(before) + 1;
    if (auto moved = continue_list(text, cursor)) cursor = *moved;
    text.insert(byte_offset_of_char(text, cursor), "|");
    return text;
}
}  // namespace

TEST(ListContinuation, EnterAtTheEndOfListLines) {
    struct Case {
        const char* line;
        const char* result;
    } cases[] = {
        {"- [x] erledigt", "- [x] erledigt\n- [ ] |"},
        {"- [X] erledigt", "- [X] erledigt\n- [ ] |"},
        {"- [ ] offen", "- [ ] offen\n- [ ] |"},
        {"  * Punkt", "  * Punkt\n  * |"},
        {"+ plus", "+ plus\n+ |"},
        {"9. Neun", "9. Neun\n10. |"},
        {"\t1. tab", "\t1. tab\n\t2. |"},
        // A task box with another bullet continues as a plain bullet.
        {"* [ ] Stern", "* [ ] Stern\n* |"},
        {"- [ ]", "- [ ]\n- |"},
        // Too large for 64 bits, or its successor is: start over at 2.
        {"123456789012345678901. gross", "123456789012345678901. gross\n2. |"},
        {"12345678901234567890. passt", "12345678901234567890. passt\n12345678901234567891. |"},
        {"18446744073709551615. x", "18446744073709551615. x\n2. |"},
        {"18446744073709551614. x", "18446744073709551614. x\n18446744073709551615. |"},
        // Not list items.
        {"1.x", "1.x\n|"},
        {"-x", "-x\n|"},
        {"Text", "Text\n|"},
        {"", "\n|"},
        {"Äpfel: ü", "Äpfel: ü\n|"},
    };
    for (const auto& c : cases) EXPECT_EQ(enter_after(c.line), c.result) << c.line;
}

TEST(ListContinuation, AnEmptyItemEndsTheList) {
    EXPECT_EQ(enter_after("a\n- "), "a\n|");
    EXPECT_EQ(enter_after("1. "), "|");
    EXPECT_EQ(enter_after("- [ ] "), "|");
    EXPECT_EQ(enter_after("  - "), "|");
    // The cursor stood right after the marker of an item with text after it.
    EXPECT_EQ(enter_after("x\n- ", "Rest"), "x\n|Rest");
}

TEST(ListContinuation, CursorAfterMultiByteText) {
    std::string text = "- Käse\n";
    auto moved = continue_list(text, 7);
    ASSERT_TRUE(moved);
    EXPECT_EQ(text, "- Käse\n- ");
    EXPECT_EQ(*moved, 9u);
    std::string no_break = "- a";
    EXPECT_FALSE(continue_list(no_break, 3));
    EXPECT_FALSE(continue_list(no_break, 0));
}

TEST(TaskToggle, ClickPositions) {
    struct Case {
        const char* text;
        std::size_t at;
        const char* result;  // nullptr: unchanged
    } cases[] = {
        {"- [ ] offen", 3, "- [x] offen"},
        {"- [ ] offen", 2, "- [x] offen"},   // just before "["
        {"- [ ] offen", 5, "- [x] offen"},   // just after "]"
        {"- [ ] offen", 1, nullptr},
        {"- [ ] offen", 6, nullptr},
        {"* [X] zu", 3, "* [ ] zu"},
        {"- [x] zu", 4, "- [ ] zu"},
        {"  - [ ] eingerückt", 4, "  - [x] eingerückt"},
        {"  - [ ] eingerückt", 3, nullptr},
        {"+ [ ] plus", 3, nullptr},
        {"1. [ ] Zahl", 4, nullptr},
        {"- [ü] breit", 3, nullptr},
        {"- [] leer", 3, nullptr},
        {"- [ ]", 3, "- [x]"},
        {"Zeile\n- [ ] zwei", 9, "Zeile\n- [x] zwei"},
        {"- [ ] eins\nzwei", 13, nullptr},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        bool toggled = toggle_task_at(text, c.at);
        EXPECT_EQ(toggled, c.result != nullptr) << c.text << " @" << c.at;
        EXPECT_EQ(text, c.result ? c.result : c.text) << c.text << " @" << c.at;
    }
}
