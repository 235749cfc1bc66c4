// Plain texts are drawn by pango instead of the SVG rasteriser: which texts
// are taken, and that they land where the rasteriser draws them.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/text_layer.hpp"
#include "editor/mermaid/theme.hpp"
#include "samples.hpp"

namespace qv {
namespace {

// Wraps a body in the same white picture and font group for each test. The group matters: texts
// that name no font take their family from it. A test passes its own root attributes when it needs
// a different size or viewBox.
std::string doc(const std::string& body, const std::string& root = "width=\"300\" height=\"60\" viewBox=\"0 0 300 60\"") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" " + root +
           ">\n<rect x=\"0\" y=\"0\" width=\"300\" height=\"60\" style=\"fill:#ffffff\"/>\n"
           "<g style=\"font-family:Segoe UI, Helvetica, Arial, sans-serif;font-size:16px\">\n" +
           body + "</g>\n</svg>\n";
}

// The rejected cases each carry one thing the layer does not take: an offset, a colour or nesting
// inside a piece, an unclosed piece, a named colour, opacity, a rotation, a place inside defs, or
// an entity that plain XML does not define. A tspan without attributes is still accepted.
TEST(TextLayer, TakesOnlyTextsItUnderstands) {
    struct Case {
        std::string body;
        std::size_t taken;
    } cases[] = {
        {"<text x=\"10\" y=\"20\" text-anchor=\"start\" style=\"font-size:16px;fill:#333333\">a &amp; &lt;b&gt; &#9829;</text>", 1},
        {"<g transform=\"translate(5,7)\"><text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#fff;font-weight:bold\">x</text></g>", 1},
        // pieces in a weight or style of their own, nothing else
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\">a <tspan style=\"font-weight:bold\">b</tspan></text>", 1},
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\"><tspan>x</tspan></text>", 1},
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\"><tspan dx=\"2\">x</tspan></text>", 0},
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\"><tspan style=\"fill:#ff0000\">x</tspan></text>", 0},
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\"><tspan><tspan>x</tspan></tspan></text>", 0},
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\"><tspan style=\"font-weight:bold\">x</text>", 0},
        {"<text x=\"1\" y=\"2\" dx=\"3\" style=\"font-size:11px;fill:#000000\">x</text>", 0},
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:red\">x</text>", 0},
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000;opacity:0.5\">x</text>", 0},
        {"<g transform=\"rotate(45)\"><text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\">x</text></g>", 0},
        {"<g style=\"opacity:0.5\"><text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\">x</text></g>", 0},
        {"<defs><text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\">x</text></defs>", 0},
        {"<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\">&nbsp;</text>", 0},
    };
    for (const auto& c : cases) {
        TextLayer layer = split_text_layer(doc(c.body));
        EXPECT_EQ(layer.runs.size(), c.taken) << c.body;
        // With nothing taken, the document must come back unchanged to the byte. Otherwise no text
        // element may remain in it, or the same text would be drawn twice.
        if (c.taken == 0) EXPECT_EQ(layer.svg, doc(c.body)) << c.body;
        else EXPECT_EQ(layer.svg.find("<text"), std::string::npos) << c.body;
    }
    // Entities are decoded on the way into the run, and the family comes from the surrounding
    // group. An anchor of -1 stands for "start".
    TextLayer one = split_text_layer(doc(cases[0].body));
    ASSERT_EQ(one.runs.size(), 1u);
    EXPECT_EQ(one.runs[0].text, "a & <b> ♥");
    EXPECT_EQ(one.runs[0].anchor, -1);
    EXPECT_EQ(one.runs[0].family, "Segoe UI, Helvetica, Arial, sans-serif");
    TextLayer styled = split_text_layer(doc(
        "<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000;font-weight:bold\">a <tspan "
        "style=\"font-weight:normal;font-style:italic\">&lt;b&gt;</tspan> c</text>"));
    ASSERT_EQ(styled.runs.size(), 1u);
    EXPECT_EQ(styled.runs[0].text, "a <b> c");
    ASSERT_EQ(styled.runs[0].spans.size(), 1u);
    // Span bounds count in the decoded text and the end is exclusive: in "a <b> c" the piece
    // covers 2 to 4, although it is written with nine characters in the source.
    EXPECT_EQ(styled.runs[0].spans[0].begin, 2u);
    EXPECT_EQ(styled.runs[0].spans[0].end, 5u);
    // The run itself is bold, so this shows that a piece can switch off what it would inherit.
    EXPECT_FALSE(styled.runs[0].spans[0].bold);
    EXPECT_TRUE(styled.runs[0].spans[0].italic);
    TextLayer moved = split_text_layer(doc(cases[1].body));
    ASSERT_EQ(moved.runs.size(), 1u);
    // The group's translate(5,7) is added to the text's own 1 and 2, giving 6 and 9.
    EXPECT_DOUBLE_EQ(moved.runs[0].x, 6);
    EXPECT_DOUBLE_EQ(moved.runs[0].y, 9);
    EXPECT_TRUE(moved.runs[0].bold);
    // a nested viewport moves its texts; a scaling one, or anything unusual, leaves the document whole
    TextLayer nested = split_text_layer(doc(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" x=\"4\" y=\"40\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
        "<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000000\">x</text></svg>"));
    ASSERT_EQ(nested.runs.size(), 1u);
    // 40 from the nested viewport plus 2 from the text. Its viewBox has the same size as the
    // viewport, so nothing is scaled.
    EXPECT_DOUBLE_EQ(nested.runs[0].y, 42);
    // A viewBox of 30 by 6 shown at 300 by 60 would scale by ten; the others hold a comment and a
    // group that is never closed. The short colour #000 is not the reason for refusal, since the
    // table above takes #fff.
    for (const std::string& odd :
         {doc("<text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000\">x</text>", "width=\"300\" height=\"60\" viewBox=\"0 0 30 6\""),
          doc("<!-- c --><text x=\"1\" y=\"2\" style=\"font-size:11px;fill:#000\">x</text>"), std::string("<svg><g></svg>")}) {
        TextLayer l = split_text_layer(odd);
        EXPECT_TRUE(l.runs.empty()) << odd;
        EXPECT_EQ(l.svg, odd);
    }
}

// The renderer's own pictures go the fast way: every text is taken.
TEST(TextLayer, TakesEveryTextOfTheRenderersPictures) {
    const std::string sources[] = {
        samples::einfach,
        samples::sequenz,
        samples::torte,
        "---\ntitle: Vom Kopf\n---\n" + samples::einfach,
        "sequenceDiagram\n  participant A\n  Note left of A: ganz links, weit hinaus über den Rand des Bildes",
        "gantt\n  title Plan\n  section Eins<br>Zwei\n  a : 2024-01-01, 3d\n  Frist : vert, 2024-01-02, 1d",
        // Markdown strings: bold and italic pieces
        "flowchart LR\n  a[\"`**fett** und *kursiv*`\"] --> b[\"`ganz **fett**`\"]",
        "mindmap\n  w[\"`**Wurzel** mit *Ast*`\"]\n    k[\"`Kind __fett__`\"]",
        "requirementDiagram\n  requirement \"__r__\" {\n    text: \"*kursiv* **fett**\"\n  }",
    };
    for (const auto& src : sources) {
        // Both themes are run because the colour form decides too: a theme colour given by name
        // would leave its texts behind, as fill:red does above.
        for (bool dark : {false, true}) {
            auto svg = mermaid_to_svg(src, dark ? mermaid_dark_theme() : mermaid_default_theme());
            ASSERT_TRUE(svg.ok()) << svg.error();
            TextLayer layer = split_text_layer(*svg);
            EXPECT_FALSE(layer.runs.empty()) << src;
            EXPECT_EQ(layer.svg.find("<text"), std::string::npos) << src;
        }
    }
}

// The ink of a picture: its amount and centre, in pixels.
struct Ink {
    // x and y first hold sums weighted by darkness and become the centre only after the division
    // in ink_of.
    double amount = 0, x = 0, y = 0;
};
Ink ink_of(const MermaidImage& img) {
    Ink k;
    for (std::uint32_t y = 0; y < img.height; ++y)
        for (std::uint32_t x = 0; x < img.width; ++x) {
            // Darkness is read from the first of a pixel's four bytes, which is enough for black
            // text on white: white counts 0, black 255. The cast widens y before multiplying, so
            // the index cannot overflow 32 bits.
            double v = 255.0 - img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            k.amount += v;
            k.x += v * x;
            k.y += v * y;
        }
    // A blank picture divides 0 by 0 and gives NaN, which then fails the EXPECT_NEAR checks
    // instead of passing unnoticed.
    k.x /= k.amount;
    k.y /= k.amount;
    return k;
}

TEST(TextLayer, DrawsWhereTheRasteriserWould) {
    // Both strings begin with the ">" that closes the opening tag, so the attributes can be put in
    // front of them below. Letters with descenders and umlauts make the ink reach below and above
    // the line.
    const std::string plain = ">Hallo Welt, gjpq ÄÖÜ</text>\n";
    const std::string pieces =
        ">Hallo <tspan style=\"font-weight:bold\">Welt</tspan>, <tspan style=\"font-weight:normal;font-style:italic\">"
        "gjpq</tspan> ÄÖÜ</text>\n";
    for (const char* anchor : {"start", "middle", "end"}) {
        for (const char* weight : {"normal", "bold"}) {
            for (const std::string& text : {plain, pieces}) {
                // x 150 is the middle of the 300 wide picture, leaving room whichever way the
                // anchor makes the text run.
                std::string attrs = std::string("x=\"150\" y=\"35\" text-anchor=\"") + anchor + "\"";
                std::string style = std::string("font-size:16px;fill:#000000;font-weight:") + weight;
                // the same text once plain (taken) and once with a setting that leaves it to the rasteriser
                auto taken = rasterize_svg(doc("<text " + attrs + " style=\"" + style + "\"" + text), 2);
                // dx="0" moves nothing, but a text with dx is not taken into the layer, so this
                // picture shows the rasteriser's own drawing.
                auto left = rasterize_svg(doc("<text " + attrs + " dx=\"0\" style=\"" + style + "\"" + text), 2);
                ASSERT_TRUE(taken.ok() && left.ok());
                Ink a = ink_of(*taken), b = ink_of(*left);
                // Two text engines do not smooth edges alike, so amounts are compared within 3
                // percent and centres within a pixel across and half a pixel down. A wrong weight
                // would show in the amount, a wrong anchor in x and a wrong baseline in y.
                EXPECT_NEAR(a.amount, b.amount, b.amount * 0.03) << anchor << " " << weight << text;
                EXPECT_NEAR(a.x, b.x, 1.0) << anchor << " " << weight << text;
                EXPECT_NEAR(a.y, b.y, 0.5) << anchor << " " << weight << text;
            }
        }
    }
}

}  // namespace
}  // namespace qv
