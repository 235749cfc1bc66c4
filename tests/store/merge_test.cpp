// The line-based three-way merge.
#include <gtest/gtest.h>

#include "store/merge.hpp"

namespace qv {
namespace {

struct MergeCase {
    const char* name;
    const char* base;
    const char* ours;
    const char* theirs;
    const char* merged;  // nullptr: the changes touch the same lines
};

const MergeCase kCases[] = {
    {"DifferentLines", "a\nb\nc\nd\n", "A\nb\nc\nd\n", "a\nb\nc\nD\n", "A\nb\nc\nD\n"},
    {"AdjacentLines", "a\nb\nc\n", "a\nB\nc\n", "a\nb\nC\n", "a\nB\nC\n"},
    {"SameLine", "a\nb\nc\n", "a\nX\nc\n", "a\nY\nc\n", nullptr},
    {"SameChangeOnBothSides", "a\nb\nc\n", "a\nX\nc\n", "a\nX\nc\n", "a\nX\nc\n"},
    {"InsertsAtTheSamePlace", "a\nb\n", "a\nX\nb\n", "a\nY\nb\n", nullptr},
    {"InsertsAtDifferentPlaces", "a\nb\nc\n", "X\na\nb\nc\n", "a\nb\nc\nY\n", "X\na\nb\nc\nY\n"},
    {"InsertNextToAChangedLine", "a\nb\nc\n", "a\nb\nX\nc\n", "a\nB\nc\n", nullptr},
    {"RemovalAndChangeElsewhere", "a\nb\nc\nd\ne\n", "a\nc\nd\ne\n", "a\nb\nc\nd\nE\n", "a\nc\nd\nE\n"},
    {"RemovalOfAChangedLine", "a\nb\nc\n", "a\nc\n", "a\nB\nc\n", nullptr},
    {"OnlyOneSideChanged", "a\nb\n", "a\nb\n", "a\nb\nc\n", "a\nb\nc\n"},
    {"LastLineWithoutLineFeed", "a\nb", "A\nb", "a\nb\nc", "A\nb\nc"},
    {"EditsAroundAMiddleChange", "1\n2\n3\n4\n5\n6\n7\n", "X\n2\n3\n4\n5\n6\nY\n", "1\n2\n3\nZ\n5\n6\n7\n",
     "X\n2\n3\nZ\n5\n6\nY\n"},
    {"RepeatedLinesKeepTheirPlaces", "-\n-\n-\n-\n", "-\nA\n-\n-\n-\n", "-\n-\n-\nB\n-\n", "-\nA\n-\n-\nB\n-\n"},
    {"EmptyBase", "", "a\n", "b\n", nullptr},
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, JoinsChangesOfDifferentLinesOnly) {
    const MergeCase& c = GetParam();
    const auto merged = merge_lines(c.base, c.ours, c.theirs);
    if (c.merged) {
        ASSERT_TRUE(merged);
        EXPECT_EQ(*merged, c.merged);
        // The merge does not depend on which side is which.
        const auto swapped = merge_lines(c.base, c.theirs, c.ours);
        ASSERT_TRUE(swapped);
        EXPECT_EQ(*swapped, c.merged);
    } else {
        EXPECT_FALSE(merged) << *merged;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Merge, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MergeLarge, ManyEditsBeyondTheScriptLimitStillMergeOrRefuseSoundly) {
    // 4000 lines, every other one changed on our side, a line appended on theirs.
    std::string base, ours;
    for (int i = 0; i < 4000; ++i) {
        base += "Zeile " + std::to_string(i) + "\n";
        ours += (i % 2 ? "Geändert " : "Zeile ") + std::to_string(i) + "\n";
    }
    const std::string theirs = base + "Neu\n";
    const auto merged = merge_lines(base, ours, theirs);
    // Either the exact merge or a refusal: never a text that loses a side.
    if (merged) {
        EXPECT_EQ(*merged, ours + "Neu\n");
    }
}

}  // namespace
}  // namespace qv
