// The label text every diagram kind shares: line breaks, Markdown strings with
// bold and italic runs and their wrapping, how they are measured and written,
// and the drawn box that the finished picture grows to.
#include <gtest/gtest.h>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "editor/mermaid/theme.hpp"

namespace qv {
namespace {

// A line with its marks made readable: [b]…[/b], [i]…[/i].
std::string shown(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == kBoldOn) out += "[b]";
        else if (c == kBoldOff) out += "[/b]";
        else if (c == kItalicOn) out += "[i]";
        else if (c == kItalicOff) out += "[/i]";
        else out += c;
    }
    return out;
}

// The separator goes in only once out holds text, so an empty first line leaves no trace in the
// result.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " | ") + shown(l);
    return out;
}

// Each line carries its own marks: a style still open at a break is opened again on the next line,
// and a style that reaches the end of a line gets no closing mark. That is why the expected texts
// have "[i]Markdown" without "[/i]" and "[b]" on both halves of the bold text. The control
// character case is split into several literals because "\x01b" would be read as one longer hex
// escape.
TEST(LabelLines, LineBreaksAndMarkdownStrings) {
    struct Case {
        const char* label;
        const char* lines;
    } cases[] = {
        {"eins<br>zwei<BR/>drei<br />vier<br\t/>fünf", "eins | zwei | drei | vier | fünf"},
        {"a\nb", "a | b"},
        {"<b>kein Umbruch</b> <brx>", "<b>kein Umbruch</b> <brx>"},
        {"**nicht fett** ohne Backticks", "**nicht fett** ohne Backticks"},
        {"`This **is** _Markdown_`", "This [b]is[/b] [i]Markdown"},
        {"`The *cat* and __dog__ too`", "The [i]cat[/i] and [b]dog[/b] too"},
        {"`Line1\n    Line 2\n    Line 3`", "Line1 | Line 2 | Line 3"},
        {"`**fett\nüber zwei Zeilen**`", "[b]fett | [b]über zwei Zeilen"},
        // "_" inside a word is no emphasis, "*" is (as in CommonMark)
        {"`a_b_c und 2*3*4`", "a_b_c und 2[i]3[/i]4"},
        {"`*offen bleibt Text`", "*offen bleibt Text"},
        {"`eins<br>zwei`", "eins | zwei"},
        // control characters of the text never become marks
        {"a\x01" "b\x03" "c", "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(joined(label_lines(c.label)), c.lines) << c.label;
}

TEST(LabelLines, MarkdownStringsWrapAtMermaidsWidth) {
    const MermaidTheme t = mermaid_default_theme();
    // The backticks make this a Markdown string. The checks below cut them off with substr(1, size
    // - 2) to reuse the same words as a plain label and inside a bold run.
    const std::string words = "`ein sehr langer Text der in einem Knoten ohne Umbruch zu breit wäre und deshalb umbricht`";
    auto lines = label_lines(words, t.font_family, 16);
    ASSERT_GE(lines.size(), 3u);
    // The wrap width is 200 at font size 16; the half unit on top is slack for the measured sum.
    for (const auto& l : lines) EXPECT_LE(text_width(t.font_family, l, 16), 200.5) << l;
    // plain labels keep their lines as written
    EXPECT_EQ(label_lines(words.substr(1, words.size() - 2)).size(), 1u);
    // a bold run wraps with its style
    auto bold = label_lines("`**" + std::string(words.substr(1, words.size() - 2)) + "**`", t.font_family, 16);
    ASSERT_GE(bold.size(), 3u);
    // Lines are drawn and measured one by one, so a continuation line without its own mark would
    // fall back to normal weight.
    for (const auto& l : bold) EXPECT_EQ(l.front(), kBoldOn) << shown(l);
}

// Wraps a label with plain, bold and italic parts to 60 units and then reads the styles back
// through text_runs, run by run, instead of comparing exact lines. The places of the breaks may
// therefore shift with the font metrics without failing the test.
TEST(LabelLines, WrappingToABoxKeepsTheStyleOnEveryLine) {
    const MermaidTheme t = mermaid_default_theme();
    // narrow enough that the bold run breaks twice
    auto lines = wrap_lines(t, "`eins **zwei drei vier fünf** sechs *sieben acht*`", 16, 60);
    ASSERT_GE(lines.size(), 4u) << joined(lines);
    std::string all;
    for (const auto& l : lines) {
        EXPECT_LE(text_width(t.font_family, l, 16), 60.5) << shown(l);
        for (const StyledRun& r : text_runs(l)) {
            for (const char* word : {"zwei", "drei", "vier", "fünf"})
                if (r.text.find(word) != std::string_view::npos) EXPECT_TRUE(r.bold && !r.italic) << shown(l);
            for (const char* word : {"sieben", "acht"})
                if (r.text.find(word) != std::string_view::npos) EXPECT_TRUE(r.italic && !r.bold) << shown(l);
            if (r.text.find("sechs") != std::string_view::npos) EXPECT_FALSE(r.bold || r.italic) << shown(l);
            // The space keeps words of neighbouring runs and lines apart. A word cut in two by the
            // wrapping would not be found in the text below.
            all += std::string(r.text) + " ";
        }
    }
    // The style checks above run only for words that were found, so a lost word would slip through
    // them; this makes sure the words came out at all.
    for (const char* word : {"eins", "zwei", "fünf", "sechs", "acht"}) EXPECT_NE(all.find(word), std::string::npos) << word;
}

// Markdown strings of every kind that has labels come out bold and italic,
// with neither their marks nor their backticks shown.
TEST(LabelText, MarkdownStringsInEveryKind) {
    // In these sources "Fett" is always marked bold and "Schräg" always italic, so the expectation
    // can be read from the source itself. The requirement sources have no backticks: there a plain
    // quoted string is already taken as Markdown.
    const MermaidTheme t = mermaid_default_theme();
    const char* sources[] = {
        "flowchart LR\n  a[\"`A **Fett** und *Schräg*`\"]",
        "mindmap\n  w[\"`**Fett** Wurzel`\"]\n    k[\"`Ast *Schräg*`\"]",
        "timeline\n  title `Zeit **Fett**`\n  section `*Schräg* Teil`\n  `2024` : `ein **Fett** Ereignis`",
        "timeline\n  \"`**Fett**`\" : \"`*Schräg*`\"",
        "journey\n  title `**Fett** Weg`\n  section \"`*Schräg*`\"\n    `Kaffee **Fett**`: 5: Ich",
        "quadrantChart\n  title `**Fett**`\n  x-axis `*Schräg*` --> rechts\n  quadrant-1 `Q **Fett**`\n"
        "  `*Schräg* P`: [0.3, 0.4]",
        "requirementDiagram\n  requirement \"__r__\" {\n    id: 1\n    text: \"*Schräg* **Fett**\"\n  }",
        "requirementDiagram\n  element e {\n    type: \"**Fett**\"\n    docRef: \"_Schräg_\"\n  }",
    };
    for (const char* src : sources) {
        auto svg = mermaid_to_svg(src, t);
        ASSERT_TRUE(svg.ok()) << src << " → " << svg.error();
        const bool bold = std::string_view(src).find("Fett") != std::string_view::npos;
        const bool italic = std::string_view(src).find("Schräg") != std::string_view::npos;
        if (bold) EXPECT_NE(svg->find("<tspan style=\"font-weight:bold\">Fett"), std::string::npos) << src << *svg;
        // Only the end of the style is compared, since an italic run may state its font weight
        // first, as the next test shows.
        if (italic) EXPECT_NE(svg->find("font-style:italic\">Schräg"), std::string::npos) << src << *svg;
        for (const char* mark : {"**", "__", "`", "*Schräg", "_Schräg"}) EXPECT_EQ(svg->find(mark), std::string::npos) << src << " " << mark;
    }
}

TEST(LabelText, StyledRunsAreMeasuredAndWrittenInTheirStyle) {
    const MermaidTheme t = mermaid_default_theme();
    const std::string plain = "Breite";
    const std::string bold = std::string(1, kBoldOn) + plain;
    EXPECT_GT(text_width(t.font_family, bold, 16), text_width(t.font_family, plain, 16) + 1);
    // Passing bold as a flag and putting the mark into the text give the same width, so the mark
    // itself takes up no room. Without a closing mark the run goes on to the end of the line.
    EXPECT_DOUBLE_EQ(text_width(t.font_family, bold, 16), text_width(t.font_family, plain, 16, true));

    TextBox box = text_box(t, "`Die **Katze** im *Hut*`");
    SvgWriter svg;
    // The writer holds a pointer to the theme, so the theme has to outlive it.
    svg.theme = &t;
    svg.text(100, 50, box.lines, 16, "#333333");
    EXPECT_NE(svg.body.find("<tspan style=\"font-weight:bold\">Katze</tspan>"), std::string::npos) << svg.body;
    EXPECT_NE(svg.body.find("<tspan style=\"font-weight:normal;font-style:italic\">Hut</tspan>"), std::string::npos);
    EXPECT_EQ(svg.body.find("**"), std::string::npos);
    // U+0001 is not allowed in XML 1.0, so a control character left in the text would make the SVG
    // malformed.
    EXPECT_EQ(svg.body.find('\x01'), std::string::npos);
}

TEST(SvgWriterBounds, ThePictureGrowsToWhatWasDrawn) {
    const MermaidTheme t = mermaid_default_theme();
    SvgWriter inside;
    inside.theme = &t;
    inside.rect(10, 10, 50, 50, "#fff", "#000");
    EXPECT_NE(inside.finish(100, 100).find("width=\"100\" height=\"100\""), std::string::npos);

    SvgWriter outside;
    outside.theme = &t;
    outside.rect(10, 10, 50, 50, "#fff", "#000");
    // With a Start anchor x is the left edge, so the text begins at -30. The picture moves right
    // by 38, which is those 30 and 8 more; nothing stands out at the top, so y stays at 0.
    outside.text(-30, 50, {"ragt links hinaus"}, 16, "#000", TextAnchor::Start);
    // The control points lie at x 150, but the curve itself gets only to (90 + 3 * 150 + 3 * 150 +
    // 90) / 8 = 135 at its middle.
    outside.path("M90,90 C150,90 150,180 90,180", {}, "#000");
    std::string svg = outside.finish(100, 100);
    EXPECT_NE(svg.find("translate(38,0)"), std::string::npos) << svg.substr(0, 400);
    // the curve bulges to x ≈ 135 and ends at y 180; the text starts at -30
    auto attr = [&](const char* name) { return std::stod(svg.substr(svg.find(name) + std::string(name).size() + 2)); };
    // attr takes the first place where the name occurs, skips the name with its equals sign and
    // quote, and lets stod stop at the closing quote. The right edge of the curve moves along with
    // the shift, to 38 + 135 = 173.
    EXPECT_GT(attr("width"), 38 + 135);
    EXPECT_GT(attr("height"), 180);

    // a body moved by what stands out is not moved a second time
    SvgWriter shifted;
    shifted.theme = &t;
    shifted.rect(-20, -5, 50, 50, "#fff", "#000");
    // The rectangle from (-20,-5) to (30,45) lands on (0,0) to (50,50), inside the 100 by 100
    // asked for, so finish must neither grow the picture nor add a second translate.
    shift_body(shifted, 20, 5);
    std::string moved = shifted.finish(100, 100);
    EXPECT_NE(moved.find("width=\"100\" height=\"100\""), std::string::npos) << moved;
    EXPECT_NE(moved.find("translate(20,5)"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("translate(", moved.find("translate(20,5)") + 1), std::string::npos) << moved;
}

// Lower-case commands are relative to the current point: "M10,10 l5,5 h10 v-20" goes through
// (15,15) and (25,15) to (25,-5). The two arcs have the same ends and differ in the sweep flag,
// which decides whether the half circle passes above or below, so bounds taken from the end points
// alone would fail.
TEST(SvgWriterBounds, PathBoundsFollowCurvesAndArcs) {
    struct Case {
        const char* d;
        double x0, y0, x1, y1;
    } cases[] = {
        {"M0,0 L10,20 L-5,3 Z", -5, 0, 10, 20},
        {"M10,10 l5,5 h10 v-20", 10, -5, 25, 15},
        // a half circle from (0,50) to (100,50) through the top: reaches y 0
        {"M0,50 A50,50 0 0 1 100,50", 0, 0, 100, 50},
        {"M0,50 a50,50 0 0 0 100,0", 0, 50, 100, 100},
    };
    for (const auto& c : cases) {
        DrawnBounds b = path_bounds(c.d);
        // One unit of tolerance leaves room for curves and arcs that are followed in small steps.
        EXPECT_NEAR(b.x0, c.x0, 1) << c.d;
        EXPECT_NEAR(b.y0, c.y0, 1) << c.d;
        EXPECT_NEAR(b.x1, c.x1, 1) << c.d;
        EXPECT_NEAR(b.y1, c.y1, 1) << c.d;
    }
}

}  // namespace
}  // namespace qv
