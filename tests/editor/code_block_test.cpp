// The numbers of a code block's gutter and the key of its diagram.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/model/code_block.hpp"

using namespace qv;

TEST(CodeBlockNumbers, LinesDigitsAndLabels) {
    struct Case {
        std::string body;
        std::size_t lines, digits;
    };
    const Case cases[] = {
        {"", 1, 2}, {"x", 1, 2}, {"a\nb", 2, 2}, {"a\n", 2, 2}, {std::string(98, '\n'), 99, 2},
        {std::string(99, '\n'), 100, 3}, {std::string(999, '\n'), 1000, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_line_count(c.body), c.lines) << c.body.size();
        EXPECT_EQ(code_line_digits(code_line_count(c.body)), c.digits) << c.body.size();
    }
    EXPECT_EQ(line_number_labels(1, 1, 2), " 1");
    EXPECT_EQ(line_number_labels(8, 11, 3), "  8\n  9\n 10\n 11");
    EXPECT_EQ(line_number_labels(99, 100, 2), "99\n100");  // never cut
}

TEST(CodeBlockNumbers, SipHash13MatchesKnownValues) {
    // SipHash-1-3 under the zero key (the values Python's bytes hash gives with
    // PYTHONHASHSEED=0), across the 8-byte block boundary.
    EXPECT_EQ(siphash13("a"), 4644417185603328019ULL);
    EXPECT_EQ(siphash13("abcdefgh"), 4574395652268504554ULL);
    EXPECT_EQ(siphash13("hello world 123"), 3036798764715127591ULL);
}

TEST(CodeBlockNumbers, DiagramKeyCoversSourceThemeAndScale) {
    const auto base = mermaid_diagram_key("graph TD\nA-->B", "light", 1.0f);
    EXPECT_EQ(base, mermaid_diagram_key("graph TD\nA-->B", "light", 1.0f));
    EXPECT_NE(base, mermaid_diagram_key("graph TD\nA-->C", "light", 1.0f));
    EXPECT_NE(base, mermaid_diagram_key("graph TD\nA-->B", "dark", 1.0f));
    EXPECT_NE(base, mermaid_diagram_key("graph TD\nA-->B", "light", 2.0f));
    // The separators keep source and theme apart.
    EXPECT_NE(mermaid_diagram_key("ab", "c", 1.0f), mermaid_diagram_key("a", "bc", 1.0f));
    // Hundredths cut toward zero; a NaN and negatives count as 0, huge values clamp.
    EXPECT_EQ(mermaid_diagram_key("x", "light", 1.259f), mermaid_diagram_key("x", "light", 1.25f));
    EXPECT_EQ(mermaid_diagram_key("x", "light", std::nanf("")), mermaid_diagram_key("x", "light", 0.0f));
    EXPECT_EQ(mermaid_diagram_key("x", "light", -3.0f), mermaid_diagram_key("x", "light", 0.0f));
    EXPECT_EQ(mermaid_diagram_key("x", "light", 1e30f),
              mermaid_diagram_key("x", "light", std::numeric_limits<float>::infinity()));
    // The key is the hash of the bytes laid out as source 0xFF theme 0xFF scale (LE).
    EXPECT_EQ(mermaid_diagram_key("x", "dark", 1.5f), siphash13(std::string("x\xff" "dark\xff\x96\0\0\0", 11)));
}
