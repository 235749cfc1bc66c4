// Sources written to break the xychart, requirement, gitGraph and C4
// renderers: markup in every text, unsafe colours, huge numbers and counts.
#include <gtest/gtest.h>

#include "hostile_svg.hpp"
#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "error_cases.hpp"

namespace qv {
namespace {

using hostile::evil;

MermaidColors light() { return {{255, 255, 255, 255}, {0x20, 0x20, 0x20, 255}, {0, 0, 255, 255}, false}; }

TEST(HostileSources, EveryTextIsEscapedAndNoColourCarriesMore) {
    // evil holds single quotes but no double ones, so it can stand inside a double-quoted string
    // without ending it; q is that quoted form.
    const std::string q = "\"" + evil + "\"";
    const std::string sources[] = {
        "xychart\n  title " + q + "\n  x-axis " + q + " [" + q + ", b]\n  y-axis " + q + " 0 --> 10\n  bar " + q + " [1, 2]",
        "---\nconfig:\n  themeVariables:\n    xyChart:\n      titleColor: 'red;filter:url(#x)'\n"
        "      plotColorPalette: 'url(#x), #00ff00'\n---\nxychart\n  title " + evil + "\n  bar [1]",
        "requirementDiagram\n  requirement " + q + " {\n    id: " + evil + "\n    text: " + q + "\n  }\n"
        "  element e {\n    type: " + evil + "\n    docRef: " + evil + "\n  }\n  e - satisfies -> " + q + "\n"
        "  style e fill:red;filter:url(#x)\n  classDef k stroke:url(#x)\n  class e k",
        "---\nconfig:\n  themeVariables:\n    'git0': 'red;stroke:url(#x)'\n    commitLabelColor: 'url(#x)'\n---\n"
        "gitGraph\n  commit id: " + q + " tag: " + q + "\n  branch " + q + "\n  commit\n  cherry-pick id: " + q +
        "\n  checkout main\n  merge " + q,
        "C4Context\n  title " + evil + "\n  Boundary(b, " + q + ", " + q + ") {\n    Person(p, " + q + ", " + q + ")\n  }\n"
        "  Container(c, " + q + ", " + q + ", " + q + ")\n  Rel(p, c, " + q + ", " + q + ")\n"
        "  UpdateElementStyle(p, $bgColor=\"red;filter:url(#x)\", $fontColor=\"url(#x)\")\n"
        "  UpdateRelStyle(p, c, $lineColor=\"url(#x)\")",
    };
    // The helper wants no raw image tag anywhere in the SVG, but only one escaped one, so the
    // first check covers all texts of a source and the second proves that at least one was drawn.
    // A failed ASSERT leaves just the helper, so the remaining sources still run.
    for (const auto& src : sources) hostile::expect_escaped_and_self_contained(src, light());
}

TEST(HostileSources, CountsAreCappedWithAnErrorText) {
    auto repeat = [](const std::string& line, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += line;
        return s;
    };
    // One value plus 1000 repeats makes 1001, one more than allowed.
    std::string values = "1";
    for (int i = 0; i < 1000; ++i) values += ",1";
    std::string reqs, c4, nested;
    for (int i = 0; i <= 300; ++i) reqs += "  element e" + std::to_string(i) + " {\n  }\n";
    for (int i = 0; i <= 500; ++i) c4 += "  System(s" + std::to_string(i) + ", \"S\")\n";
    for (int i = 0; i <= 16; ++i) nested += "  Boundary(b" + std::to_string(i) + ", \"B\") {\n";
    std::string branches;
    for (int i = 0; i <= 64; ++i) branches += "  branch b" + std::to_string(i) + "\n";
    error_cases::expect_errors({
        {"gitGraph\n" + repeat("  commit\n", 2001), "Zeile 2002: höchstens 2000 Commits"},
        {"gitGraph\n" + branches, "Zeile 65: höchstens 64 Zweige"},
        {"xychart\n" + repeat("  line [1]\n", 33), "Zeile 34: höchstens 32 Datenreihen"},
        {"xychart\n  bar [" + values + "]", "Zeile 2: höchstens 1000 Werte"},
        {"requirementDiagram\n" + reqs, "Zeile 602: höchstens 300 Anforderungen und Elemente"},
        {"C4Context\n" + c4, "Zeile 502: höchstens 500 Elemente"},
        {"C4Context\n" + nested, "Zeile 18: höchstens 16 Grenzen ineinander"},
    });
}

// The y axis from -1e308 to 1e308 spans 2e308, more than a double can hold, so a plain subtraction
// gives infinity. The other sources bring a negative height, an axis running backwards, a huge
// branch order and a negative count per row.
TEST(HostileSources, HugeNumbersGiveAFinitePicture) {
    const std::string sources[] = {
        "---\nconfig:\n  xyChart:\n    width: 1e9\n    height: -5\n---\nxychart\n  y-axis -1e308 --> 1e308\n  bar [1e308, -1e308, 0]",
        "xychart\n  x-axis 1e300 --> -1e300\n  line [1, 2, 3]",
        "gitGraph\n  commit\n  branch b order: 1e300\n  commit",
        "C4Context\n  System(a, \"A\")\n  System(b, \"B\")\n  Rel(a, b, \"x\")\n  UpdateRelStyle(a, b, $offsetX=\"1e300\")\n"
        "  UpdateLayoutConfig($c4ShapeInRow=\"1e12\", $c4BoundaryInRow=\"-3\")",
    };
    for (const auto& src : sources) {
        auto img = render_mermaid(src, light(), 1);
        ASSERT_TRUE(img.ok()) << src << " → " << img.error();
        // NaN and infinity fail this comparison as well, so it checks for a finite size as much as
        // for a small one.
        EXPECT_LE(img->svg_width, 8000) << src;
        EXPECT_LE(img->svg_height, 8000) << src;
    }
}

}  // namespace
}  // namespace qv
