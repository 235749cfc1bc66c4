// XY charts: the parser, the axis ticks, the settings from the front matter
// and where bars land.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "error_cases.hpp"
#include "editor/mermaid/xychart.hpp"
#include "svg_shapes.hpp"

namespace qv {
namespace {

// %g drops trailing zeros and keeps six significant digits, so .6 prints as 0.6 and 11000 as
// 11000. Values from a million up would turn into exponent form, which matters when adding cases.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Writes a parsed chart as one line so that a case can compare all of it at once. Titles are
// always quoted, so an empty one shows as "", while categories, ranges and series names appear
// only when they are set.
std::string summary(const XyChart& c) {
    auto axis = [](const XyAxis& a) {
        std::string s = "\"" + a.title + "\"";
        if (!a.categories.empty()) {
            s += " [";
            // Joined by a bar, not a comma, so that the quoted category "b, c" can be seen to have
            // stayed in one piece.
            for (std::size_t i = 0; i < a.categories.size(); ++i) s += (i ? "|" : "") + a.categories[i];
            s += "]";
        }
        if (a.has_range) s += " " + num(a.min) + ".." + num(a.max);
        return s;
    };
    std::string s = std::string(c.horizontal ? "horizontal" : "vertical") + " \"" + c.title + "\" x:" + axis(c.x) +
                    " y:" + axis(c.y);
    for (const auto& ser : c.series) {
        s += ser.bar ? " bar" : " line";
        if (!ser.name.empty()) s += "\"" + ser.name + "\"";
        s += "(";
        for (std::size_t i = 0; i < ser.values.size(); ++i) s += (i ? "," : "") + num(ser.values[i]);
        s += ")";
    }
    return s;
}

TEST(XyChartParser, TitlesAxesAndSeries) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"xychart\n  title \"Sales Revenue\"\n  x-axis [jan, feb, mar]\n  y-axis \"Revenue (in $)\" 4000 --> 11000\n"
         "  bar [5000, 6000, 7500]\n  line [5000, 6000, 7500]",
         "vertical \"Sales Revenue\" x:\"\" [jan|feb|mar] y:\"Revenue (in $)\" 4000..11000 bar(5000,6000,7500) "
         "line(5000,6000,7500)"},
        {"xychart-beta horizontal\n  title Kurz\n  x-axis \"mit Leerzeichen\" [a, \"b, c\"]\n  y-axis Seiten\n  bar [1, 2]",
         "horizontal \"Kurz\" x:\"mit Leerzeichen\" [a|b, c] y:\"Seiten\" bar(1,2)"},
        // an unquoted title before a number range, numbers in every form the page shows
        {"xychart\n  x-axis Jahre 1 --> 10\n  y-axis 0 --> 50\n  line [+1.3, .6, 2.4, -.34]",
         "vertical \"\" x:\"Jahre\" 1..10 y:\"\" 0..50 line(1.3,0.6,2.4,-0.34)"},
        {"xychart\n  x-axis Monat [Jan, Feb]\n  bar \"Reihe A\" [3, 4]\n  line []",
         "vertical \"\" x:\"Monat\" [Jan|Feb] y:\"\" bar\"Reihe A\"(3,4) line()"},
    };
    for (const auto& c : cases) {
        auto r = parse_xychart(source_lines(c.source));
        // The result is read right after this, so a parse error has to end the test here, with the
        // source and message shown.
        ASSERT_TRUE(r.ok()) << c.source << " → " << r.error();
        EXPECT_EQ(summary(*r), c.expected) << c.source;
    }
}

TEST(XyChartParser, ErrorsNameTheLine) {
    error_cases::expect_errors({
        {"xychart\n  line [1, zwei]", "Zeile 2: eine Zahl erwartet, gefunden „zwei“"},
        {"xychart\n  x-axis [a, b", "Zeile 2: „]“ am Ende der Liste erwartet"},
        {"xychart\n  y-axis [a, b]", "Zeile 2: die y-Achse hat keine Kategorien"},
        {"xychart\n  y-axis 0 --> viel", "Zeile 2: Bereich „min --> max“ aus zwei Zahlen"},
        {"xychart sideways\n  bar [1]", "Zeile 1: „horizontal“ oder „vertical“"},
        {"xychart\n\n  pie [1]", "Zeile 3: „title“, „x-axis“, „y-axis“, „bar“ oder „line“ erwartet"},
        {"xychart\n  bar 1, 2", "Zeile 2: Liste in „[ … ]“ erwartet"},
    });
}

// Ticks are multiples of a round step that lie within the range. From -0.34 to 2.4 the step is
// 0.2, so the first tick is -0.2 and not the lower limit. Reversed limits still give rising ticks,
// and a range without extent gives a single one.
TEST(XyChartAxis, TicksAreRoundStepsInsideTheRange) {
    struct Case {
        double min, max;
        std::vector<double> expected;
    } cases[] = {
        {0, 30, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}},
        {0, 50, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50}},
        {-0.34, 2.4, {-0.2, 0, 0.2, 0.4, 0.6, 0.8, 1, 1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.4}},
        {10, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // given the wrong way round
        {5, 5, {5}},
    };
    for (const auto& c : cases) {
        auto ticks = axis_ticks(c.min, c.max);
        // Equal sizes are required before the loop indexes both lists.
        ASSERT_EQ(ticks.size(), c.expected.size()) << c.min << ".." << c.max;
        // Steps such as 0.2 have no exact binary form, so ticks may differ from the written values
        // by a rounding error.
        for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.expected[i], 1e-9) << c.min << ".." << c.max;
    }
    auto sales = axis_ticks(4000, 11000);
    EXPECT_EQ(sales.front(), 4000);
    EXPECT_EQ(sales.back(), 11000);
    // extreme ranges stay small and finite
    for (auto [lo, hi] : {std::pair{-1e308, 1e308}, std::pair{0.0, 1e-300}, std::pair{1e15, 1e15 + 1}}) {
        // Each pair strains the arithmetic differently: the span of the first exceeds the largest
        // double, the second needs a tiny step, and near 1e15 neighbouring doubles are 0.125
        // apart, so adding a smaller step may not advance at all.
        auto t = axis_ticks(lo, hi);
        EXPECT_LE(t.size(), 50u) << lo << ".." << hi;
        for (double v : t) EXPECT_TRUE(std::isfinite(v));
    }
    // NaN compares false with everything, so no range can be formed from it; the answer is an
    // empty list.
    EXPECT_TRUE(axis_ticks(NAN, 1).empty());
}

TEST(XyChartDraw, BarsGrowFromTheAxisInProportionToTheirValues) {
    for (bool horizontal : {false, true}) {
        std::string src = std::string("xychart") + (horizontal ? " horizontal" : "") +
                          "\n  x-axis [a, b, c]\n  y-axis 0 --> 100\n  bar [25, 50, 100]";
        auto svg = mermaid_to_svg(src, mermaid_default_theme());
        ASSERT_TRUE(svg.ok()) << svg.error();
        // The palette's first colour belongs to the only series here, which separates its bars
        // from the other rectangles in the picture.
        auto bars = svg_shapes::filled(svg_shapes::rects(*svg), mermaid_default_theme().xy_palette[0]);
        ASSERT_EQ(bars.size(), 3u) << src;
        const double share[] = {0.25, 0.5, 1};
        for (int i = 0; i < 3; ++i) {
            double length = horizontal ? bars[i].w : bars[i].h;
            // Lengths are divided by that of the third bar, whose value 100 is the top of the
            // axis, so the plot's size need not be known: 25 has to come out as 0.25.
            EXPECT_NEAR(length / (horizontal ? bars[2].w : bars[2].h), share[i], 0.01) << src;
        }
        if (horizontal) {
            EXPECT_DOUBLE_EQ(bars[0].x, bars[2].x);  // all start at the value axis
            EXPECT_LT(bars[0].y, bars[1].y);         // categories run downwards
        } else {
            // y grows downwards, so upright bars share their lower edge, y plus height, while
            // their tops differ.
            EXPECT_NEAR(bars[0].y + bars[0].h, bars[2].y + bars[2].h, 0.01);
            EXPECT_LT(bars[0].x, bars[1].x);
        }
    }
}

TEST(XyChartDraw, FrontMatterSetsSizeLabelsAndColours) {
    const std::string src =
        "---\nconfig:\n  xyChart:\n    width: 900\n    height: 600\n    showDataLabel: true\n"
        "  themeVariables:\n    xyChart:\n      titleColor: \"#ff0000\"\n      plotColorPalette: '#000000, #0000FF'\n---\n"
        "xychart\n  title Umsatz\n  x-axis [a, b]\n  y-axis 0 --> 50\n  line [10, 20]\n  bar [42, 17]";
    auto svg = mermaid_to_svg(src, mermaid_default_theme());
    ASSERT_TRUE(svg.ok()) << svg.error();
    // Matches only if both attributes stand side by side in this order in the output.
    EXPECT_NE(svg->find("width=\"900\" height=\"600\""), std::string::npos);
    // The colour is followed directly by the closing quote, so fill has to be the last property of
    // the title's style.
    EXPECT_NE(svg->find("fill:#ff0000\">Umsatz<"), std::string::npos);
    EXPECT_NE(svg->find("stroke:#000000"), std::string::npos);  // the line, first colour
    // Colours go to the series in source order, and the line comes first. The match is
    // case-sensitive, so #0000FF has to keep its capitals.
    EXPECT_EQ(svg_shapes::filled(svg_shapes::rects(*svg), "#0000FF").size(), 2u);  // the bars, second
    // 42 and 17 cannot be axis labels, since the ticks from 0 to 50 are multiples of 5; finding
    // them shows that showDataLabel took effect.
    EXPECT_NE(svg->find(">42<"), std::string::npos);
    EXPECT_NE(svg->find(">17<"), std::string::npos);
    // an unsafe colour is dropped, the theme's palette stays
    auto odd = mermaid_to_svg("---\nconfig:\n  themeVariables:\n    xyChart:\n      plotColorPalette: 'url(#x)'\n---\n"
                              "xychart\n  bar [1]",
                              mermaid_default_theme());
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd->find("url("), std::string::npos);
}

}  // namespace
}  // namespace qv
