/*
 * Follows a Mermaid diagram from the note text to the pixels: which code blocks count as diagrams,
 * how the flowchart, sequence and pie parsers read their lines, which error texts come back, and
 * what the SVG and the bitmap contain. Parser tests hand source text through lines_of and compare
 * the parsed model by index, so the order of first mention matters. The later tests run the whole
 * way, with mermaid_to_svg for the markup and render_mermaid for the RGBA bitmap. Results are
 * checked with ok() before their value is read, and an ASSERT stops where reading on would make no
 * sense.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "hostile_svg.hpp"
#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/font_database.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/pie.hpp"
#include "editor/mermaid/sequence.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "samples.hpp"

namespace qv {
namespace {

using hostile::evil;

// The two palettes differ in their background, the first colour, so the first pixel of a render
// tells which one was used. The flag at the end is true for the dark one.
MermaidColors light() { return {{255, 255, 255, 255}, {0x20, 0x20, 0x20, 255}, {0, 0, 255, 255}, false}; }
MermaidColors dark() { return {{0x1e, 0x1e, 0x1e, 255}, {0xee, 0xee, 0xee, 255}, {0, 0, 255, 255}, true}; }

// An info string decides alone: "mermaid" counts in upper or lower case whatever the body, and
// another word such as "mermaid-js" rules the block out even above "graph TD". Without one, the
// first line that is neither blank nor a %% comment decides, this time with case. Only its
// beginning is compared, so "pieces" passes as "pie" here and is turned down later, when it is
// rendered.
TEST(IsMermaidBlock, InfoStringAndFirstLine) {
    struct Case {
        const char* opener;
        const char* body;
        bool expected;
    } cases[] = {
        {"```Mermaid", "whatever", true},
        {"```MERMAID", "", true},
        {"  ```` mermaid ", "x", true},
        {"```mermaid-js", "graph TD", false},
        {"```js", "graph TD", false},
        {"```", "\n\n%% Titel\ngraph TD", true},
        {"```", "Graph TD", false},
        {"```", "stateDiagram-v2", true},
        {"```", "pieces", true},
        {"```", "%\ngraph TD", false},
        {"```", "%%\ngraph TD", true},
        {"```", "   \r\n  sequenceDiagram\r\n", true},
        {"```", "", false},
        {"```", "%% nur ein Kommentar\n\n", false},
        {"```", "C4Context", true},
        {"```", "text\ngraph TD", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_mermaid_block(c.opener, c.body), c.expected) << c.opener << " | " << c.body;
}

// Each result pairs the number of a block with its body. The optional number names the block being
// edited, which is left out; a number that belongs to no Mermaid block, like 3 here, changes
// nothing.
TEST(MermaidBlocks, LeavesOutOnlyTheEditedBlock) {
    std::vector<MermaidCodeBlock> code = {
        {1, "```mermaid", "graph TD\nA-->B"}, {3, "```python", "print(1)"}, {5, "```", "pie\n\"a\" : 1"}};
    auto all = mermaid_blocks(code, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, 1u);
    EXPECT_EQ(all[0].second, "graph TD\nA-->B");
    EXPECT_EQ(all[1].first, 5u);
    auto edited = mermaid_blocks(code, 5);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].first, 1u);
    EXPECT_EQ(mermaid_blocks(code, 3).size(), 2u);  // not a Mermaid block: nothing changes

    struct Block {
        bool code;
        std::string opener, body;
    };
    std::vector<Block> blocks = {{false, "", ""}, {true, "```mermaid", "graph LR"}};
    struct Code {
        std::string_view opener, body;
    };
    std::vector<Code> holders;
    // The callback returns pointers into holders, so the vector must not reallocate while blocks
    // are collected. At most one entry per block is added, so this capacity is enough.
    holders.reserve(blocks.size());
    // A null pointer marks a block that is not code. Such a block still counts for the numbering,
    // so the diagram is reported as 1, its index in blocks.
    auto of = mermaid_blocks_of(blocks, std::nullopt, [&](const Block& b) -> const Code* {
        if (!b.code) return nullptr;
        holders.push_back({b.opener, b.body});
        return &holders.back();
    });
    ASSERT_EQ(of.size(), 1u);
    EXPECT_EQ(of[0].first, 1u);
}

// The scale asked for is first held between 0.5 and 4, then lowered until the longer side fits
// 4096 pixels, which may take it below 0.5. For 100 x 9000 at 1 that is 4096 / 9000 = 0.455, and
// the width becomes 45.5, rounded up to 46. Rounding up also keeps a tiny picture of 0.2 x 0.2 at
// one pixel.
TEST(MermaidRasterSize, ScaleRule) {
    struct Case {
        float w, h, ppp;
        std::uint32_t bw, bh;
        float scale;
    } cases[] = {
        {1000, 200, 2, 2000, 400, 2},    {1000, 200, 8, 4000, 800, 4},  {8192, 100, 2, 4096, 50, 0.5f},
        {100, 50, 0.25f, 50, 25, 0.5f},  {0.2f, 0.2f, 1, 1, 1, 1},      {10.5f, 3.2f, 1, 11, 4, 1},
        {100, 9000, 1, 46, 4096, 4096.0f / 9000},
    };
    for (const auto& c : cases) {
        auto r = mermaid_raster_size(c.w, c.h, c.ppp);
        EXPECT_EQ(r.width, c.bw) << c.w << "x" << c.h << "@" << c.ppp;
        EXPECT_EQ(r.height, c.bh) << c.w << "x" << c.h << "@" << c.ppp;
        EXPECT_FLOAT_EQ(r.scale, c.scale);
    }
}

TEST(RasterizeSvg, BitmapSizeFollowsTheScaleRuleAndIsPremultipliedRgba) {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"200\">"
        "<rect width=\"1000\" height=\"200\" style=\"fill:#ff0000\"/>"
        "<rect width=\"10\" height=\"10\" style=\"fill:#0000ff;fill-opacity:0.5\"/></svg>";
    auto r = rasterize_svg(svg, 2);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->width, 2000u);
    EXPECT_EQ(r->height, 400u);
    // The SVG size stays in SVG units and does not follow the scale.
    EXPECT_FLOAT_EQ(r->svg_width, 1000);
    EXPECT_FLOAT_EQ(r->svg_height, 200);
    // Row 100, column 1000 of a bitmap 2000 pixels wide, four bytes to a pixel. At scale 2 the
    // blue square covers only the first 20 x 20 pixels, so this one must be pure red.
    const std::uint8_t* far = &r->rgba[(100 * 2000 + 1000) * 4];
    EXPECT_EQ(far[0], 255);
    EXPECT_EQ(far[1], 0);
    EXPECT_EQ(far[2], 0);
    EXPECT_EQ(far[3], 255);
    auto big = rasterize_svg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8192\" height=\"100\"></svg>", 2);
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(big->width, 4096u);
    EXPECT_EQ(big->height, 50u);
    // A scale of 8 is held at 4, and 4 * 1000 pixels still fit the limit of 4096.
    auto four = rasterize_svg(svg, 8);
    ASSERT_TRUE(four.ok());
    EXPECT_EQ(four->width, 4000u);
    // Broken markup has to come back as an error, not as an empty picture.
    auto bad = rasterize_svg("<svg", 1);
    EXPECT_FALSE(bad.ok());
}

TEST(RasterizeSvg, EveryPixelKeepsItsChannelsWhateverTheWidth) {
    // three columns (pixels are converted in pairs, the odd last one alone)
    auto r = rasterize_svg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"2\">"
        "<rect width=\"1\" height=\"2\" style=\"fill:#ff0000\"/>"
        "<rect x=\"1\" width=\"1\" height=\"2\" style=\"fill:#00ff00;fill-opacity:0.5\"/>"
        "<rect x=\"2\" width=\"1\" height=\"2\" style=\"fill:#0000ff\"/></svg>",
        1);
    ASSERT_TRUE(r.ok()) << r.error();
    // Half-transparent green shows the premultiplication: its colour byte is 255 * 0.5, about 128,
    // like its alpha, where straight alpha would leave 255. Red and blue in the outer columns
    // would show swapped channels. The tolerance of 1 below is for rounding.
    const std::uint8_t expected[3][4] = {{255, 0, 0, 255}, {0, 128, 0, 128}, {0, 0, 255, 255}};
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 0; x < 3; ++x)
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(r->rgba[(y * 3 + x) * 4 + c], expected[x][c], 1) << x << "," << y << " channel " << c;
}

TEST(MermaidHex, LowerCaseWithoutAlpha) {
    // The alpha byte 0x10 is dropped, and 0x01 keeps its leading zero so that the result has six
    // digits.
    EXPECT_EQ(mermaid_hex({0xAB, 0x01, 0xFF, 0x10}), "#ab01ff");
}

// Two threads ask at the same time, so the database may be built while the other call is waiting
// for it. Equal pointers show that both got the same object.
TEST(FontDatabase, BuiltOnceAndShared) {
    std::shared_ptr<const FontDatabase> a, b;
    std::thread t([&] { a = shared_font_database(); });
    b = shared_font_database();
    // The join comes before a is read, as the thread writes it without a lock.
    t.join();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_GT(b->font_count, 0);
    EXPECT_NE(b->font_map, nullptr);
}

std::vector<SourceLine> lines_of(std::string_view s) { return source_lines(s); }

// Nodes are numbered by first mention, A = 0 to L = 11, and edges refer to these numbers. A later
// mention without brackets, as in "C -.-> D", keeps the label and shape already given. "&" and
// chained arrows each yield separate edges: the first line alone makes 0 to 1 and 0 to 2.
TEST(FlowchartParser, NodesShapesAndEdges) {
    auto fc = parse_flowchart(lines_of(
        "graph LR;\n"
        "  A[Rechteck] --> B(Rund) & C{Raute}\n"
        "  %% Kommentar\n"
        "  C -.-> D((Kreis)) ==> E([Stadion])\n"
        "  E --o F[[Sub]] --x G[(DB)]\n"
        "  G <--> H{{Hex}} --- I>Fahne]\n"
        "  I -- Text mit Leer --> J[/Para/]\n"
        "  J -->|\"Zeile<br>zwei\"| K[\\Trap/]\n"
        "  K --> L[\"Ä „Zitat“ #quot;x#quot;\"]; L --> A"));
    ASSERT_TRUE(fc.ok()) << fc.error();
    EXPECT_EQ(fc->dir, RankDir::LR);
    struct N {
        const char* id;
        const char* label;
        NodeShape shape;
    } nodes[] = {
        {"A", "Rechteck", NodeShape::Rect},     {"B", "Rund", NodeShape::Round},
        {"C", "Raute", NodeShape::Diamond},     {"D", "Kreis", NodeShape::Circle},
        {"E", "Stadion", NodeShape::Stadium},   {"F", "Sub", NodeShape::Subroutine},
        {"G", "DB", NodeShape::Cylinder},       {"H", "Hex", NodeShape::Hexagon},
        {"I", "Fahne", NodeShape::Asymmetric},  {"J", "Para", NodeShape::Parallelogram},
        {"K", "Trap", NodeShape::TrapezoidAlt}, {"L", "Ä „Zitat“ \"x\"", NodeShape::Rect},
    };
    ASSERT_EQ(fc->nodes.size(), std::size(nodes));
    for (std::size_t i = 0; i < std::size(nodes); ++i) {
        EXPECT_EQ(fc->nodes[i].id, nodes[i].id);
        // Quotes around a label are gone and #quot; is decoded, but a <br> stays in the label as
        // written, as the edge from J to K shows; it is split into lines at a later step.
        EXPECT_EQ(fc->nodes[i].label, nodes[i].label);
        EXPECT_EQ(fc->nodes[i].shape, nodes[i].shape) << nodes[i].id;
    }
    struct E {
        std::size_t from, to;
        LineStyle line;
        ArrowEnd start, end;
        const char* label;
    } edges[] = {
        {0, 1, LineStyle::Solid, ArrowEnd::None, ArrowEnd::Arrow, ""},
        {0, 2, LineStyle::Solid, ArrowEnd::None, ArrowEnd::Arrow, ""},
        {2, 3, LineStyle::Dotted, ArrowEnd::None, ArrowEnd::Arrow, ""},
        {3, 4, LineStyle::Thick, ArrowEnd::None, ArrowEnd::Arrow, ""},
        {4, 5, LineStyle::Solid, ArrowEnd::None, ArrowEnd::Circle, ""},
        {5, 6, LineStyle::Solid, ArrowEnd::None, ArrowEnd::Cross, ""},
        {6, 7, LineStyle::Solid, ArrowEnd::Arrow, ArrowEnd::Arrow, ""},
        {7, 8, LineStyle::Solid, ArrowEnd::None, ArrowEnd::None, ""},
        {8, 9, LineStyle::Solid, ArrowEnd::None, ArrowEnd::Arrow, "Text mit Leer"},
        {9, 10, LineStyle::Solid, ArrowEnd::None, ArrowEnd::Arrow, "Zeile<br>zwei"},
        {10, 11, LineStyle::Solid, ArrowEnd::None, ArrowEnd::Arrow, ""},
        {11, 0, LineStyle::Solid, ArrowEnd::None, ArrowEnd::Arrow, ""},
    };
    ASSERT_EQ(fc->edges.size(), std::size(edges));
    for (std::size_t i = 0; i < std::size(edges); ++i) {
        const auto& e = fc->edges[i];
        EXPECT_EQ(e.from, edges[i].from) << i;
        EXPECT_EQ(e.to, edges[i].to) << i;
        EXPECT_EQ(e.line, edges[i].line) << i;
        EXPECT_EQ(e.start, edges[i].start) << i;
        EXPECT_EQ(e.end, edges[i].end) << i;
        EXPECT_EQ(e.label, edges[i].label) << i;
    }
}

// a2 names its class before the classDef appears, so classes have to be applied independently of
// their order in the source. The later edge "a2 --> b1" stands outside both groups and leaves b1
// in the second one.
TEST(FlowchartParser, SubgraphsClassesAndStyles) {
    auto fc = parse_flowchart(lines_of(
        "flowchart TD\n"
        "  subgraph eins [Erste Gruppe]\n"
        "    a1 --> a2:::heiss\n"
        "  end\n"
        "  subgraph zwei\n"
        "    b1\n"
        "  end\n"
        "  a2 --> b1\n"
        "  classDef heiss fill:#f96,stroke:#333,stroke-width:4px\n"
        "  classDef boese fill:url(http://x/y),stroke:red;\n"
        "  class b1 boese\n"
        "  style a1 fill:#0f0,color:#fff\n"
        "  linkStyle 1 stroke:#ff3,stroke-width:4px\n"));
    ASSERT_TRUE(fc.ok()) << fc.error();
    ASSERT_EQ(fc->subgraphs.size(), 2u);
    EXPECT_EQ(fc->subgraphs[0].title, "Erste Gruppe");
    // A subgraph without a title in brackets shows its id.
    EXPECT_EQ(fc->subgraphs[1].title, "zwei");
    ASSERT_EQ(fc->nodes.size(), 3u);
    EXPECT_EQ(fc->nodes[0].subgraph, 0);
    EXPECT_EQ(fc->nodes[2].subgraph, 1);
    EXPECT_EQ(fc->nodes[1].style.fill, "#f96");
    EXPECT_EQ(fc->nodes[1].style.stroke_width, "4px");
    EXPECT_EQ(fc->nodes[2].style.fill, "");  // url(...) refused
    // Only the refused value is dropped; the stroke from the same classDef still applies.
    EXPECT_EQ(fc->nodes[2].style.stroke, "red");
    EXPECT_EQ(fc->nodes[0].style.color, "#fff");
    // linkStyle counts edges from 0 in source order, so 1 is the edge from a2 to b1.
    EXPECT_EQ(fc->edges[1].style.stroke, "#ff3");
    EXPECT_EQ(fc->dir, RankDir::TB);
}

// TD and TB are the same direction, which is also the one used when the header names none.
TEST(FlowchartParser, Directions) {
    struct Case {
        const char* head;
        RankDir dir;
    } cases[] = {{"graph TD", RankDir::TB}, {"graph TB", RankDir::TB}, {"flowchart BT", RankDir::BT},
                 {"flowchart LR", RankDir::LR}, {"flowchart RL", RankDir::RL}, {"graph", RankDir::TB}};
    for (const auto& c : cases) {
        auto fc = parse_flowchart(lines_of(std::string(c.head) + "\nA-->B"));
        ASSERT_TRUE(fc.ok()) << c.head;
        EXPECT_EQ(fc->dir, c.dir) << c.head;
    }
}

// Items keep the order of the source. Participant and actor lines add no item, while autonumber,
// block starts, else and end each add one, which makes the 17 counted below.
TEST(SequenceParser, ParticipantsMessagesNotesBlocks) {
    auto d = parse_sequence(lines_of(
        "sequenceDiagram\n"
        "  autonumber\n"
        "  participant A as Alice\n"
        "  actor B as Bob\n"
        "  A->>+B: Hallo\n"
        "  B-->>-A: Antwort: gut\n"
        "  C-xA: kreuz\n"
        "  A-)C: async\n"
        "  A--xC\n"
        "  loop Immer\n"
        "    A->B: offen\n"
        "  end\n"
        "  alt ja\n"
        "    A-->B: gestrichelt\n"
        "  else nein\n"
        "  end\n"
        "  Note over A,B: Über beiden\n"
        "  Note left of C: links\n"
        "  activate C\n"
        "  deactivate C\n"));
    ASSERT_TRUE(d.ok()) << d.error();
    ASSERT_EQ(d->participants.size(), 3u);
    EXPECT_EQ(d->participants[0].label, "Alice");
    EXPECT_EQ(d->participants[1].shape, SeqShape::Actor);
    EXPECT_EQ(d->participants[2].id, "C");  // implicit, in order of first use
    const auto& it = d->items;
    ASSERT_EQ(it.size(), 17u);
    EXPECT_EQ(it[0].kind, SeqItemKind::Autonumber);
    // Writes an arrow as text so that it compares easily: one or two dashes for the line, then the
    // head looked up by its enum value, with 0 for an open end. The order of the letters has to
    // match the order of the enumerators.
    auto arrow = [](const SeqItem& i) { return std::string(i.dotted ? "--" : "-") + "0>x)"[static_cast<int>(i.head)]; };
    EXPECT_EQ(arrow(it[1]), "->");
    // A plus behind the arrow starts an activation on the receiver; the minus in the reply ends
    // the one on its sender, here B in both cases.
    EXPECT_TRUE(it[1].activate_target);
    EXPECT_EQ(arrow(it[2]), "-->");
    EXPECT_TRUE(it[2].deactivate_source);
    // Only the first colon separates the message text, so later ones belong to it.
    EXPECT_EQ(it[2].text, "Antwort: gut");
    EXPECT_EQ(arrow(it[3]), "-x");
    EXPECT_EQ(it[3].from, 2u);
    EXPECT_EQ(arrow(it[4]), "-)");
    EXPECT_EQ(arrow(it[5]), "--x");
    EXPECT_EQ(it[5].text, "");
    EXPECT_EQ(it[6].kind, SeqItemKind::BlockStart);
    EXPECT_EQ(it[6].block, "loop");
    EXPECT_EQ(it[6].text, "Immer");
    EXPECT_EQ(arrow(it[7]), "-0");
    EXPECT_EQ(it[8].kind, SeqItemKind::BlockEnd);
    EXPECT_EQ(arrow(it[10]), "--0");
    EXPECT_EQ(it[11].kind, SeqItemKind::BlockElse);
    EXPECT_EQ(it[13].kind, SeqItemKind::Note);
    EXPECT_EQ(it[13].from, 0u);
    // A note over two participants spans from the first to the second.
    EXPECT_EQ(it[13].to, 1u);
    EXPECT_EQ(it[14].place, NotePlace::LeftOf);
    EXPECT_EQ(it[15].kind, SeqItemKind::Activate);
    EXPECT_EQ(it[16].kind, SeqItemKind::Deactivate);
}

// The title may follow showData on the header line or stand on a line of its own. A value of 0 is
// accepted as a slice, and the space before the colon is optional.
TEST(PieParser, TitleShowDataAndValues) {
    auto p = parse_pie(lines_of("pie showData title Zeit\n  \"A\" : 30\n  \"B b\":12.5\n  \"C\" : 0"));
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_TRUE(p->show_data);
    EXPECT_EQ(p->title, "Zeit");
    ASSERT_EQ(p->slices.size(), 3u);
    EXPECT_EQ(p->slices[1].label, "B b");
    EXPECT_DOUBLE_EQ(p->slices[1].value, 12.5);
    auto q = parse_pie(lines_of("pie\n  title Zwei\n  \"x\" : 1"));
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q->title, "Zwei");
    EXPECT_FALSE(q->show_data);
}

TEST(MermaidErrors, SyntaxErrorsNameTheLineAndWhatWasExpected) {
    struct Case {
        const char* source;
        const char* part;
    } cases[] = {
        {"graph TD\n  A[Start --> B", "Zeile 2: „]“ erwartet"},
        {"graph XY\nA-->B", "Zeile 1: Richtung"},
        {"flowchart TD\n\n  A --> \n", "Zeile 3: Knoten-ID erwartet"},
        {"flowchart TD\n  subgraph s\n  A-->B", "Zeile 3: „end“"},
        {"flowchart TD\n  end", "Zeile 2: „end“ ohne"},
        {"sequenceDiagram\n  A hallo B", "Zeile 2: Nachricht"},
        {"sequenceDiagram\n  loop x\n  A->>B: y", "„end“ erwartet"},
        {"pie\n  \"a\" : viel", "Zeile 2: eine Zahl"},
        {"pie\n  a : 1", "Zeile 2:"},
        {"pieces", "unbekannter Diagrammtyp „pieces“"},
        {"", "leer"},
    };
    for (const auto& c : cases) {
        auto r = render_mermaid(c.source, light(), 1);
        ASSERT_FALSE(r.ok()) << c.source;
        EXPECT_NE(r.error().find(c.part), std::string::npos) << c.source << " → " << r.error();
    }
}

TEST(MermaidErrors, UnsupportedKindsNameTheType) {
    const char* kinds[] = {"sankey-beta", "block-beta", "packet-beta", "kanban"};
    for (const char* k : kinds) {
        auto r = render_mermaid(std::string(k) + "\n  title x", light(), 1);
        ASSERT_FALSE(r.ok());
        std::string name = k;
        // The five characters of "-beta" are cut off, as the message names the plain type.
        // Comparing the whole text also shows that the type is refused before the line below it is
        // parsed.
        if (name.ends_with("-beta")) name.resize(name.size() - 5);
        EXPECT_EQ(r.error(), "Diagrammtyp „" + name + "“ wird nicht unterstützt") << k;
    }
    for (const auto& s : samples::unsupported_kinds()) {
        auto r = render_mermaid(s.source, light(), 1);
        ASSERT_FALSE(r.ok()) << s.name;
        EXPECT_NE(r.error().find("wird nicht unterstützt"), std::string::npos) << s.name;
    }
}

// The last source has no markup text, so for it the helper checks only that no url( value gets
// into the SVG.
TEST(MermaidSvg, TextIsEscapedAndNothingExternalIsReferenced) {
    const std::string sources[] = {
        "flowchart TD\n  A[\"" + evil + "\"] -->|\"" + evil + "\"| B\n  subgraph \"" + evil + "\"\n  C\n  end",
        "sequenceDiagram\n  participant A as " + evil + "\n  A->>B: " + evil + "\n  Note over A: " + evil,
        "pie title " + evil + "\n  \"" + evil + "\" : 1",
        "flowchart TD\n  A --> B\n  style A fill:url(file:///etc/passwd)\n  classDef x stroke:url(#a)\n  class B x",
    };
    for (const auto& src : sources) hostile::expect_escaped_and_self_contained(src, light());
}

TEST(MermaidSvg, ThemeColoursReachTheSvg) {
    MermaidColors c = light();
    c.background = {0x12, 0x34, 0x56, 255};
    c.text = {0xab, 0xcd, 0xef, 255};
    // Only background and text colours are replaced. The font and the node colours looked for
    // below are those of the default theme, so both changed and kept values must reach the SVG.
    MermaidTheme t = mermaid_default_theme();
    t.background = mermaid_hex(c.background);
    t.text_color = t.primary_text_color = mermaid_hex(c.text);
    auto svg = mermaid_to_svg(samples::einfach, t);
    ASSERT_TRUE(svg.ok());
    EXPECT_NE(svg->find("fill:#123456"), std::string::npos);
    EXPECT_NE(svg->find("fill:#abcdef"), std::string::npos);
    EXPECT_NE(svg->find("Segoe UI, Helvetica, Arial, sans-serif"), std::string::npos);
    EXPECT_NE(svg->find("#ECECFF"), std::string::npos);
    EXPECT_NE(svg->find("#9370DB"), std::string::npos);

    // the rendered background pixel is the palette colour
    auto img = render_mermaid(samples::einfach, c, 1);
    ASSERT_TRUE(img.ok());
    // The first four bytes are the top left pixel, which no shape covers.
    EXPECT_EQ(img->rgba[0], 0x12);
    EXPECT_EQ(img->rgba[1], 0x34);
    EXPECT_EQ(img->rgba[2], 0x56);
    auto d = render_mermaid(samples::einfach, dark(), 1);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->rgba[0], 0x1e);
}

TEST(MermaidRender, EverySampleVaultDiagramAndTheToolbarExampleRender) {
    for (const auto& s : samples::vault_samples()) {
        for (const auto& colors : {light(), dark()}) {
            auto r = render_mermaid(s.source, colors, 2);
            ASSERT_TRUE(r.ok()) << s.name << ": " << r.error();
            // This holds while twice the size fits into 4096 pixels. A sample more than 2048 units
            // wide or high would be drawn at a smaller scale and fail here.
            EXPECT_EQ(r->width, static_cast<std::uint32_t>(std::ceil(r->svg_width * 2)));
            EXPECT_EQ(r->rgba.size(), std::size_t{r->width} * r->height * 4);
            // something other than the background was drawn
            bool varied = false;
            // Compares the red byte of each pixel with that of the first one. That is enough
            // because text and background differ clearly in red, 0x20 against 0xff in light
            // colours and 0xee against 0x1e in dark ones.
            for (std::size_t i = 4; i < r->rgba.size() && !varied; i += 4) varied = r->rgba[i] != r->rgba[0];
            EXPECT_TRUE(varied) << s.name;
        }
    }
}

TEST(MermaidRender, SizesMatchMermaidsOwnDrawing) {
    // Mermaid draws the help note's first flowchart 344.89 × 407.86 units; the
    // sequence diagram 650 × 303 and the pie 611 × 450.
    auto near = [](const std::string& src, double w, double h, double tol) {
        auto r = render_mermaid(src, light(), 1);
        ASSERT_TRUE(r.ok());
        EXPECT_NEAR(r->svg_width, w, w * tol) << src;
        EXPECT_NEAR(r->svg_height, h, h * tol) << src;
    };
    // The flowchart gets three times the tolerance of the other two, about 52 units on its width.
    near(samples::einfach, 344.89, 407.86, 0.15);
    near(samples::sequenz, 650, 303, 0.05);
    near(samples::torte, 611, 450, 0.05);
}

TEST(MermaidRender, LabelsFitTheirBoxes) {
    // the node box is the measured text width plus its padding
    auto svg = mermaid_to_svg("flowchart LR\n  A[Ein ziemlich langer Knotentext mit Umlauten äöü]", mermaid_default_theme());
    ASSERT_TRUE(svg.ok());
    auto pos = svg->find("style=\"fill:#ECECFF");
    ASSERT_NE(pos, std::string::npos);
    // Searches backwards from the fill style of the node to the nearest width attribute before it,
    // so the box has to be written with its width ahead of its style. The 7 skips the attribute
    // name, equals sign and quote.
    auto wpos = svg->rfind("width=\"", pos);
    double w = std::stod(svg->substr(wpos + 7));
    // More than 300 also means the plain label stayed on one line, since Markdown strings wrap at
    // 200. The upper bound catches a box much wider than its text.
    EXPECT_GT(w, 300);
    EXPECT_LT(w, 460);
}

}  // namespace
}  // namespace qv
