// Gantt and pie charts drawn as the syntax pages show them: axis labels in
// every axisFormat, excluded days, vertical markers, shared rows, section
// titles over several lines, long pie titles.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "editor/mermaid/theme.hpp"
#include "svg_scan.hpp"

namespace qv {
namespace {

std::vector<std::string> contents(const std::string& svg) {
    std::vector<std::string> out;
    for (const auto& t : scan::texts(svg)) out.push_back(t.content);
    return out;
}
bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(GanttDraw, AxisLabelsFollowTheAxisFormat) {
    struct Case {
        const char* source;
        std::vector<std::string> labels;
    } cases[] = {
        // a bar chart of plain numbers: seconds since 1970
        {"gantt\n dateFormat X\n axisFormat %s\n section A\n 71 : 0, 71\n section B\n 9 : 0, 9", {"0", "10", "70"}},
        {"gantt\n dateFormat HH:mm\n axisFormat %H:%M\n A : 17:49, 20m", {"17:50", "18:05"}},
        {"gantt\n dateFormat YYYY\n axisFormat %y\n A : 1900, 1930", {"00", "10", "30"}},
        {"gantt\n axisFormat %d %b\n tickInterval 1week\n weekday monday\n A : 2024-01-03, 20d", {"08 Jan", "15 Jan", "22 Jan"}},
        {"gantt\n axisFormat KW %V\n tickInterval 1week\n A : 2024-01-01, 20d", {"KW 01", "KW 02"}},
    };
    for (const auto& c : cases) {
        auto svg = mermaid_to_svg(c.source, mermaid_default_theme());
        ASSERT_TRUE(svg.ok()) << c.source << " → " << svg.error();
        auto texts = contents(*svg);
        for (const auto& l : c.labels) EXPECT_TRUE(has(texts, l)) << c.source << ": no label " << l;
        for (const auto& t : texts) EXPECT_EQ(t.find('%'), std::string::npos) << c.source << ": " << t;
    }
}

TEST(GanttDraw, ExcludedDaysVerticalMarkersAndSharedRows) {
    const MermaidTheme th = mermaid_default_theme();
    auto count_fill = [](const std::string& svg, const std::string& fill) {
        int n = 0;
        for (const auto& r : scan::rects(svg)) n += r.style.starts_with("fill:" + fill + ";");
        return n;
    };
    // twelve working days from a Monday reach over two weekends, drawn as two bands
    auto weekends = mermaid_to_svg("gantt\n excludes weekends\n A : 2024-01-01, 12d", th);
    ASSERT_TRUE(weekends.ok()) << weekends.error();
    EXPECT_EQ(count_fill(*weekends, th.exclude_fill), 2);
    auto plain = mermaid_to_svg("gantt\n A : 2024-01-01, 10d", th);
    EXPECT_EQ(count_fill(*plain, th.exclude_fill), 0);

    // a vertical marker takes no row: the chart is as high as without it
    auto vert = mermaid_to_svg("gantt\n dateFormat HH:mm\n A : 17:30, 10m\n Frist : vert, v1, 17:35, 1m", th);
    auto one = mermaid_to_svg("gantt\n dateFormat HH:mm\n A : 17:30, 10m", th);
    ASSERT_TRUE(vert.ok() && one.ok());
    EXPECT_EQ(scan::height(*vert), scan::height(*one));
    EXPECT_TRUE(has(contents(*vert), "Frist"));
    EXPECT_NE(vert->find("stroke-dasharray:4,2"), std::string::npos);

    // compact: tasks that do not overlap share a row
    const std::string tasks = "gantt\n section S\n a : 2024-01-01, 30d\n b : 2024-01-20, 25d\n c : 2024-02-10, 20d";
    auto full = mermaid_to_svg(tasks, th);
    auto compact = mermaid_to_svg("---\ndisplayMode: compact\n---\n" + tasks, th);
    ASSERT_TRUE(full.ok() && compact.ok());
    EXPECT_DOUBLE_EQ(scan::height(*full) - scan::height(*compact), 24);  // one row less
}

TEST(GanttDraw, SectionTitlesMayHaveSeveralLinesAndEmptyChartsDraw) {
    auto svg = mermaid_to_svg("gantt\n section Erste<br>Zeile\n A : 2024-01-01, 3d\n B : 2d", mermaid_default_theme());
    ASSERT_TRUE(svg.ok()) << svg.error();
    auto texts = contents(*svg);
    EXPECT_TRUE(has(texts, "Erste"));
    EXPECT_TRUE(has(texts, "Zeile"));
    auto empty = mermaid_to_svg("gantt\n  tickInterval 1week\n  weekday monday", mermaid_default_theme());
    EXPECT_TRUE(empty.ok()) << empty.error();
    // accessibility texts, also over several lines, are not drawn and break nothing
    auto described = mermaid_to_svg("gantt\n accTitle: Plan\n accDescr {\n  Zeile eins\n  Zeile zwei\n }\n A : 2024-01-01, 3d",
                                    mermaid_default_theme());
    ASSERT_TRUE(described.ok()) << described.error();
    EXPECT_FALSE(has(contents(*described), "Zeile eins"));
}

TEST(PieDraw, LongTitleAndConfiguredLabelsFitThePicture) {
    const MermaidTheme th = mermaid_default_theme();
    const std::string title = "Ein sehr langer Titel über einem Tortendiagramm mit nur zwei Stücken";
    auto svg = mermaid_to_svg("pie title " + title + "\n \"a\" : 1\n \"b\" : 3", th);
    ASSERT_TRUE(svg.ok()) << svg.error();
    double w = text_width(th.font_family, title, 25);
    EXPECT_GE(scan::width(*svg), w);
    // the title is centred over the pie, which moved right with it
    EXPECT_NE(svg->find("translate("), std::string::npos);

    auto configured = mermaid_to_svg(
        "---\nconfig:\n  pie:\n    textPosition: 0.5\n  themeVariables:\n    pieOuterStrokeWidth: \"5px\"\n---\npie showData\n"
        " \"Calcium\" : 42.96\n \"Iron\" : 5",
        th);
    ASSERT_TRUE(configured.ok()) << configured.error();
    EXPECT_NE(configured->find("stroke-width:5"), std::string::npos);
    EXPECT_TRUE(has(contents(*configured), "Calcium [42.96]"));
}

}  // namespace
}  // namespace qv
