// Flowcharts, state, class and ER diagrams as Mermaid's own documentation
// writes them: what used to be drawn wrong without an error, the node shapes
// and their names, clusters laid out in a direction of their own, edge
// curves, and sources that must not hang or crash the renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/mermaid/class_diagram.hpp"
#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/er.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/graph_layout.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/state.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// The palette for the render_mermaid calls below, which also share the scale 1; svg_of takes the
// default theme instead.
MermaidColors light() { return {{255, 255, 255, 255}, {0x20, 0x20, 0x20, 255}, {0, 0, 255, 255}, false}; }

// Counts matches that overlap too, because each search resumes one character after the last hit:
// "aa" is found twice in "aaa". An empty part would match at every position, which makes s.size()
// + 1 hits.
std::size_t count(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
    return n;
}

// A source that fails to render marks the calling test as failed here and gives an empty string,
// so the test runs on. Checks that a text is absent pass on that empty string, but the failure is
// already recorded by then.
std::string svg_of(const std::string& src) {
    auto svg = mermaid_to_svg(src, mermaid_default_theme());
    EXPECT_TRUE(svg.ok()) << src << " → " << (svg.ok() ? "" : svg.error());
    return svg.ok() ? *svg : std::string();
}

// --- flowcharts ---

std::string summary(const Flowchart& fc) {
    // Writes the parsed chart as one line: nodes as id or id=label, a bar, then edges as
    // from>to:label with an optional edge id and @ in front, then the directions of subgraphs.
    // Everything keeps the order of the parser's vectors, so the expected strings pin that order
    // as well as the contents.
    std::string s;
    for (const auto& n : fc.nodes) s += (s.empty() ? "" : " ") + n.id + (n.label != n.id ? "=" + n.label : "");
    s += " |";
    // A subgraph index of 0 or more wins over the node index, which is then not read at all and
    // need not be valid. The brackets tell a subgraph end from a node of the same name.
    auto end = [&](std::size_t node, int sub) { return sub >= 0 ? "[" + fc.subgraphs[static_cast<std::size_t>(sub)].id + "]" : fc.nodes[node].id; };
    for (const auto& e : fc.edges)
        s += " " + (e.id.empty() ? "" : e.id + "@") + end(e.from, e.from_subgraph) + ">" + end(e.to, e.to_subgraph) +
             (e.label.empty() ? "" : ":" + e.label);
    // Only subgraphs with a direction of their own are listed. The number is the enum's value, 0
    // for the TB of the TOP case, so reordering the enum changes that expected string.
    for (const auto& g : fc.subgraphs)
        if (g.dir) s += " dir(" + g.id + ")=" + std::to_string(static_cast<int>(*g.dir));
    return s;
}

// Nodes are listed by first mention, inside a subgraph or out: "c1-->a2" comes before "a1-->a2" in
// the first source, hence "c1 a2 a1". A subgraph used as an edge end adds nothing to the node
// list.
TEST(FlowchartAsDocumented, WhatWasDrawnWrongWithoutAnError) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        // an edge to a subgraph ends at the subgraph, no box of its own
        {"flowchart TB\n  c1-->a2\n  subgraph one\n  a1-->a2\n  end\n  subgraph two\n  b1-->b2\n  end\n  one --> two\n  two --> c1",
         "c1 a2 a1 b1 b2 | c1>a2 a1>a2 b1>b2 [one]>[two] [two]>c1"},
        {"flowchart LR\n  subgraph TOP\n    direction TB\n    i1 --> f1\n  end\n  A --> TOP --> B",
         "i1 f1 A B | i1>f1 A>[TOP] [TOP]>B dir(TOP)=0"},
        // a label without spaces is a label, not a node
        {"flowchart LR\n  A --Yes--> B\n  A ==Nein==> C\n  A -.vielleicht.-> D", "A B C D | A>B:Yes A>C:Nein A>D:vielleicht"},
        // edge ids, and their settings are no nodes
        {"flowchart LR\n  A e1@--> B\n  A e2@==> C\n  e1@{ animate: true }\n  e2@{ curve: natural }", "A B C | e1@A>B e2@A>C"},
        // node shapes in Mermaid 11's form, with labels
        {"flowchart TD\n  A@{ shape: doc, label: \"Ein, Dokument\" } --> B@{ shape: circle }", "A=Ein, Dokument B |"
                                                                                                   " A>B"},
        // a Markdown string running over two lines is one label
        {"flowchart LR\n  a[\"`Zeile 1\n  Zeile **2**`\"] --> b", "a=`Zeile 1\nZeile **2**` b | a>b"},
        // a comment after a statement, accessibility texts over several lines
        {"flowchart LR\n  A --> B %% Kommentar", "A B | A>B"},
        {"flowchart LR\n  accTitle: Titel\n  accDescr {\n    C --> D\n  }\n  A --> B", "A B | A>B"},
        // icons stand in the text as a placeholder sign
        {"flowchart TD\n  B[\"fa:fa-twitter für den Frieden\"] --> C(fab:fa-truck-bold)", "B=⬚ für den Frieden C=⬚ | B>C"},
    };
    // A source that does not parse ends the whole test, since the result is dereferenced next. A
    // wrong summary is only recorded, so one run shows every mismatch up to that point.
    for (const auto& c : cases) {
        auto fc = parse_flowchart(source_lines(c.source));
        ASSERT_TRUE(fc.ok()) << c.source << " → " << fc.error();
        EXPECT_EQ(summary(*fc), c.expected) << c.source;
    }
}

// Each name is checked twice: looked up alone with shape_named, and used in a node of one large
// flowchart that has to render at the end. A new shape or alias needs only an entry in the table
// to get both checks.
TEST(FlowchartAsDocumented, EveryShapeNameAndAlias) {
    struct Case {
        const char* names;  // short name first, then its aliases
        NodeShape shape;
    } cases[] = {
        {"rect proc process rectangle", NodeShape::Rect},
        {"rounded event", NodeShape::Round},
        {"stadium pill terminal", NodeShape::Stadium},
        {"fr-rect subproc subprocess subroutine framed-rectangle", NodeShape::Subroutine},
        {"cyl cylinder database db", NodeShape::Cylinder},
        {"circle circ", NodeShape::Circle},
        {"odd", NodeShape::Asymmetric},
        {"diam diamond decision question", NodeShape::Diamond},
        {"hex hexagon prepare", NodeShape::Hexagon},
        {"lean-r lean-right in-out", NodeShape::Parallelogram},
        {"lean-l lean-left out-in", NodeShape::ParallelogramAlt},
        {"trap-b trapezoid priority trapezoid-bottom", NodeShape::Trapezoid},
        {"trap-t inv-trapezoid manual trapezoid-top", NodeShape::TrapezoidAlt},
        {"dbl-circ double-circle", NodeShape::DoubleCircle},
        {"text", NodeShape::Text},
        {"notch-rect card notched-rectangle", NodeShape::NotchedRect},
        {"lin-rect lin-proc lined-rectangle lined-process shaded-process", NodeShape::LinedRect},
        {"sm-circ small-circle start", NodeShape::SmallCircle},
        {"fr-circ framed-circle stop", NodeShape::FramedCircle},
        {"fork join", NodeShape::ForkBar},
        {"hourglass collate", NodeShape::Hourglass},
        {"brace brace-l comment", NodeShape::BraceLeft},
        {"brace-r", NodeShape::BraceRight},
        {"braces", NodeShape::Braces},
        {"bolt com-link lightning-bolt", NodeShape::Bolt},
        {"doc document", NodeShape::Document},
        {"delay half-rounded-rectangle", NodeShape::Delay},
        {"h-cyl das horizontal-cylinder", NodeShape::HorizontalCylinder},
        {"lin-cyl disk lined-cylinder", NodeShape::LinedCylinder},
        {"curv-trap curved-trapezoid display", NodeShape::CurvedTrapezoid},
        {"div-rect div-proc divided-rectangle divided-process", NodeShape::DividedRect},
        {"tri extract triangle", NodeShape::Triangle},
        {"win-pane internal-storage window-pane", NodeShape::WindowPane},
        {"f-circ filled-circle junction", NodeShape::FilledCircle},
        {"lin-doc lined-document", NodeShape::LinedDocument},
        {"notch-pent loop-limit notched-pentagon", NodeShape::NotchedPentagon},
        {"flip-tri flipped-triangle manual-file", NodeShape::FlippedTriangle},
        {"sl-rect manual-input sloped-rectangle", NodeShape::SlopedRect},
        {"docs documents st-doc stacked-document", NodeShape::Documents},
        {"st-rect processes procs stacked-rectangle", NodeShape::Processes},
        {"flag paper-tape", NodeShape::Flag},
        {"bow-rect stored-data bow-tie-rectangle", NodeShape::BowRect},
        {"cross-circ summary crossed-circle", NodeShape::CrossedCircle},
        {"tag-doc tagged-document", NodeShape::TaggedDocument},
        {"tag-rect tag-proc tagged-rectangle tagged-process", NodeShape::TaggedRect},
        {"datastore data-store", NodeShape::Datastore},
    };
    // Collects one node line per name. The counter k runs on across the table's rows, so each name
    // gets a node id of its own and no line overwrites the shape of another.
    std::string every = "flowchart TD\n";
    int k = 0;
    for (const auto& c : cases) {
        std::string_view names = c.names;
        // Splits the names at single spaces. For "circle circ" the first round takes positions 0
        // to 5 and moves p to 7; the second finds no further space, takes the rest and leaves by
        // the break, so the last name is handled like the others.
        for (std::size_t p = 0; p <= names.size();) {
            std::size_t sp = names.find(' ', p);
            std::string name(names.substr(p, sp == std::string_view::npos ? std::string_view::npos : sp - p));
            EXPECT_EQ(shape_named(name), c.shape) << name;
            every += "  n" + std::to_string(k++) + "@{ shape: " + name + ", label: \"" + name + "\" }\n";
            if (sp == std::string_view::npos) break;
            p = sp + 1;
        }
    }
    EXPECT_FALSE(shape_named("wolke"));
    auto unknown = render_mermaid("flowchart TD\n  A@{ shape: wolke }", light(), 1);
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(unknown.error().find("Zeile 2: unbekannte Knotenform „wolke“"), std::string::npos) << unknown.error();
    // all of them in one diagram draw without an error
    EXPECT_TRUE(render_mermaid(every, light(), 1).ok());
}

TEST(FlowchartAsDocumented, IconsAndImagesArePlaceholders) {
    std::string svg = svg_of(
        "flowchart TD\n  A@{ icon: \"fa:user\", form: \"circle\", label: \"Nutzer\", pos: \"t\", h: 60 }\n"
        "  B@{ img: \"https://example.com/bild.png\", label: \"Bild\", w: 80, h: 40 }\n  A --> B");
    // Neither the image's address nor the icon's name may get into the output, not even as text.
    // What remains of both nodes is a dashed frame and the label.
    EXPECT_EQ(svg.find("example.com"), std::string::npos);
    EXPECT_EQ(svg.find("fa:user"), std::string::npos);
    EXPECT_EQ(count(svg, "stroke-dasharray:4,3"), 2u);  // one dashed frame each
    EXPECT_NE(svg.find(">Nutzer</text>"), std::string::npos);
    EXPECT_NE(svg.find(">Bild</text>"), std::string::npos);
}

// Searching for the text together with ">" and "</text>" matches a whole text element, so a longer
// label that merely contains the name would not count. A node made by mistake for an edge end
// would show up as a second hit. The skeletons also cover an edge from a subgraph to one nested
// inside it.
TEST(FlowchartAsDocumented, SubgraphTitlesAppearOnce) {
    // the subgraph is the end of the edges: its name is its title only
    std::string svg = svg_of("flowchart TB\n  subgraph eins\n  a1-->a2\n  end\n  subgraph zwei\n  b1\n  end\n  eins --> zwei\n  x --> eins");
    EXPECT_EQ(count(svg, ">eins</text>"), 1u);
    EXPECT_EQ(count(svg, ">zwei</text>"), 1u);
    // a flowchart of nothing but subgraphs (a diagram being typed)
    for (const char* skeleton : {"graph\nsubgraph A\nend", "graph TD\n  subgraph A\n  subgraph B\n  end\n  end\n  A --> B",
                                 "flowchart LR\n  subgraph X\n    direction TB\n  end"})
        EXPECT_TRUE(render_mermaid(skeleton, light(), 1).ok()) << skeleton;
}

// --- layout: clusters with their own direction, edge ends, curves ---

TEST(GraphLayout, ClusterDirectionHoldsUnlessItsInsideIsLinkedOut) {
    // two nodes in a cluster that says TB, inside a left-to-right graph
    auto layout = [](bool linked_inside) {
        // Nodes 0 and 1 are in cluster 0 and node 2 is outside it, as the last member of each node
        // says. The graph runs left to right and the cluster asks for top to bottom, so the
        // positions reveal which direction was used.
        LayoutGraph g;
        g.dir = RankDir::LR;
        g.nodes = {{60, 40, LayoutShape::Box, 0}, {60, 40, LayoutShape::Box, 0}, {60, 40, LayoutShape::Box, -1}};
        LayoutCluster c{-1, 40, 20};
        c.dir = RankDir::TB;
        g.clusters = {c};
        LayoutEdge inner{0, 1};
        // The flag decides only where the edge from node 2 ends: at node 0 inside the cluster, or
        // at the cluster itself. SIZE_MAX stands in for the node index when head_cluster names the
        // target.
        LayoutEdge from_outside{2, linked_inside ? 0u : SIZE_MAX};
        if (!linked_inside) from_outside.head_cluster = 0;  // to the frame
        g.edges = {inner, from_outside};
        return layout_graph(g);
    };
    auto own = layout(false);
    ASSERT_TRUE(own.ok()) << own.error();
    // Equal x centres mean that the two nodes are stacked. The next check asks for more than 40
    // between their y centres, one full node height, so the boxes cannot touch.
    EXPECT_NEAR(own->nodes[0].cx, own->nodes[1].cx, 1);  // top to bottom inside
    EXPECT_GT(own->nodes[1].cy, own->nodes[0].cy + 40);
    const ClusterPlace& frame = own->clusters[0];
    // The places are centres, so half of the 60 by 40 box is taken off or added to get its edges:
    // 30 sideways, 20 up. The frame has to enclose both boxes and leave its top 20 units, the
    // title's height, free.
    for (int i : {0, 1}) {
        EXPECT_GT(own->nodes[i].cx - 30, frame.x);
        EXPECT_LT(own->nodes[i].cx + 30, frame.x + frame.width);
        EXPECT_GT(own->nodes[i].cy - 20, frame.y + 20);  // below the title
    }
    ASSERT_GE(own->edges[1].points.size(), 2u);
    // Points run from tail to head, so the last one is the arrow's end. In a left-to-right graph
    // it reaches the frame at its left side, which is frame.x.
    EXPECT_NEAR(own->edges[1].points.back().x, frame.x, 2);  // the outside edge ends at the frame
    // An edge from outside to a node inside makes the cluster give up its own direction. Both
    // nodes then share a y centre, as neighbours do in a left-to-right graph.
    auto inherited = layout(true);
    ASSERT_TRUE(inherited.ok());
    EXPECT_NEAR(inherited->nodes[0].cy, inherited->nodes[1].cy, 1);  // left to right, as the graph
}

// The edges 0 to 1 and 1 to 2 put node 1 between the ends of the labelled edge 0 to 2. That edge
// therefore has to travel past a node and by its own label, which takes more than one curve piece.
TEST(GraphLayout, LabelledEdgesAreOneSmoothCurve) {
    LayoutGraph g;
    g.nodes = {{60, 40, LayoutShape::Box, -1}, {60, 40, LayoutShape::Box, -1}, {300, 40, LayoutShape::Box, -1}};
    LayoutEdge labelled{0, 2};
    labelled.label_width = 50;
    labelled.label_height = 24;
    g.edges = {LayoutEdge{0, 1}, labelled, LayoutEdge{1, 2}};
    auto pl = layout_graph(g);
    ASSERT_TRUE(pl.ok()) << pl.error();
    const auto& pts = pl->edges[1].points;
    // The points are a start point followed by three for each cubic piece, so their number less
    // one divides by three. Seven points are two pieces, the fewest that have a joint to examine;
    // with four the loop below would check nothing.
    ASSERT_GE(pts.size(), 7u);
    ASSERT_EQ((pts.size() - 1) % 3, 0u);
    // no corner where two pieces meet: the tangents on both sides point the same way
    for (std::size_t k = 3; k + 1 < pts.size(); k += 3) {
        // At the joint k, the vector a comes in from the control point before it and b goes out to
        // the control point after it. Their dot product over both lengths is the cosine of the
        // angle between them, and 0.99 allows a bend of about 8 degrees.
        double ax = pts[k].x - pts[k - 1].x, ay = pts[k].y - pts[k - 1].y;
        double bx = pts[k + 1].x - pts[k].x, by = pts[k + 1].y - pts[k].y;
        double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        // A control point that coincides with the joint gives no direction, and dividing by its
        // length would be a division by nearly zero.
        if (la < 1e-6 || lb < 1e-6) continue;
        EXPECT_GT((ax * bx + ay * by) / (la * lb), 0.99) << "corner at point " << k;
    }
    // and it passes the label closely
    ASSERT_TRUE(pl->edges[1].label_center);
    // The distance is taken to the listed points, control points included, not to the curve
    // between them. The corners of a 50 by 24 label lie about 27.7 from its centre, so 30 means
    // that a point comes about as near as the label's own corner.
    double nearest = 1e9;
    for (const auto& p : pts) nearest = std::min(nearest, std::hypot(p.x - pl->edges[1].label_center->x, p.y - pl->edges[1].label_center->y));
    EXPECT_LT(nearest, 30);
}

// With no nodes inside, the frame gets its size from the title alone: a title 60 wide must give a
// width above 59. The edge names the cluster as its head and comes from above, so its last point
// lies on the frame's top, c.y.
TEST(GraphLayout, EdgeToAnEmptyClusterEndsAtItsFrame) {
    LayoutGraph g;
    g.nodes = {{60, 40, LayoutShape::Box, -1}};
    g.clusters = {{-1, 60, 20}};
    LayoutEdge e{0, SIZE_MAX};
    e.head_cluster = 0;
    g.edges = {e};
    auto pl = layout_graph(g);
    ASSERT_TRUE(pl.ok()) << pl.error();
    const ClusterPlace& c = pl->clusters[0];
    EXPECT_GT(c.width, 59);
    ASSERT_GE(pl->edges[0].points.size(), 2u);
    EXPECT_NEAR(pl->edges[0].points.back().y, c.y, 2);
}

// --- state diagrams ---

TEST(StateAsDocumented, ClassesRegionsAndComments) {
    auto d = parse_state_diagram(source_lines(
        "stateDiagram\n  classDef rot fill:#f00,color:white,font-weight:bold\n  classDef kursiv font-style:italic\n"
        "  [*] --> Still:::kursiv\n  Still --> Crash:::rot %% Kommentar\n  Crash:::kursiv --> [*]\n  class Still, Crash rot\n"
        "  state Aktiv {\n    [*] --> A1\n    --\n    [*] --> B1\n  }"));
    ASSERT_TRUE(d.ok()) << d.error();
    // Returns a reference, so an id that is not found falls back to the first state. The
    // comparisons that follow then fail with readable values.
    auto find = [&](const char* id) -> const StateNode& {
        for (const auto& s : d->states)
            if (s.id == id) return s;
        return d->states[0];
    };
    // Classes are gathered in source order, from ":::" on a transition's end and from class
    // statements alike. Crash gets rot, kursiv and rot again from three lines, and the repeat is
    // kept rather than merged.
    EXPECT_EQ(find("Still").classes, (std::vector<std::string>{"kursiv", "rot"}));
    EXPECT_EQ(find("Crash").classes, (std::vector<std::string>{"rot", "kursiv", "rot"}));
    EXPECT_EQ(find("Crash").style.fill, "#f00");
    // Still gets kursiv first and rot later, and rot sets no font style. Styles are merged
    // property by property, so the italic from the earlier class survives the later one.
    EXPECT_EQ(find("Still").style.font_style, "italic");
    for (const auto& t : d->transitions) EXPECT_EQ(t.label, "");  // ":::rot" is no label
    // Three transitions come from the outer level and one from each region of Aktiv, in source
    // order. Indices 3 and 4 below are the two region starts, so the count has to hold before they
    // are used.
    ASSERT_EQ(d->transitions.size(), 5u);
    // two regions, each with its own start
    std::size_t aktiv = 0;
    while (d->states[aktiv].id != "Aktiv") ++aktiv;
    EXPECT_EQ(region_count(*d, aktiv), 2);
    // Regions are numbered from 0 in source order, and each "--" line begins the next one.
    EXPECT_EQ(find("A1").region, 0);
    EXPECT_EQ(find("B1").region, 1);
    // Both transitions are written as coming from [*], yet they must leave different states: a
    // start mark belongs to its region and is not shared within the composite.
    EXPECT_NE(d->transitions[3].from, d->transitions[4].from);

    // Drawing is checked on a source of its own: the class's fill has to reach the shape and its
    // suffix must not show as text. C has three regions, so a separator drawn per region instead
    // of between regions would give three.
    std::string svg = svg_of(
        "stateDiagram\n  classDef rot fill:#f00,color:white\n  A:::rot --> B\n  state C {\n  x --> y\n  --\n  z\n  --\n  w\n  }");
    EXPECT_NE(svg.find("fill:#f00"), std::string::npos);
    EXPECT_EQ(svg.find("::rot"), std::string::npos);
    EXPECT_EQ(count(svg, "stroke-dasharray:6,4"), 2u);  // a dashed line between each two regions
}

TEST(StateAsDocumented, DescriptionsAndOpenArrowheads) {
    // one description stands in the box in place of the name; several go below it
    std::string one = svg_of("stateDiagram-v2\n  s2 : This is a state description");
    EXPECT_NE(one.find(">This is a state description</text>"), std::string::npos);
    EXPECT_EQ(one.find(">s2</text>"), std::string::npos);
    std::string two = svg_of("stateDiagram-v2\n  s1 : erste\n  s1 : zweite");
    EXPECT_NE(two.find(">s1</text>"), std::string::npos);
    // transitions end in Mermaid's slim notched arrowhead: four corners
    std::string arrows = svg_of("stateDiagram-v2\n  A --> B");
    std::size_t poly = arrows.find("<polygon points=\"");
    // The search must have succeeded before the next line adds 17 to the position, since npos + 17
    // wraps round to 16 and would cut out an unrelated piece of text.
    ASSERT_NE(poly, std::string::npos);
    // The searched text is 17 characters long, so this takes what lies between the quotes of the
    // points attribute. Each corner is written as x,y with one comma, which makes the number of
    // commas the number of corners.
    std::string pts = arrows.substr(poly + 17, arrows.find('"', poly + 17) - poly - 17);
    EXPECT_EQ(count(pts, ","), 4u) << pts;
}

// --- class diagrams ---

TEST(ClassAsDocumented, NamesInterfacesGenericsNamespacesStyles) {
    // One source combines the notations, so the lines also have to get along with each other. Tier
    // carries the class rosa a line before classDef defines it, which shows that styles are
    // resolved independently of that order.
    auto d = parse_class_diagram(source_lines(
        "classDiagram\n  class `Tier Klasse!`\n  `Tier Klasse!` --> `Auto`\n  bar ()-- foo\n  foo --() baz\n"
        "  Square : +getDistanceMatrix() List~List~int~~\n  class Shape <<interface>>\n"
        "  namespace Firma.Technik[\"Die Technik\"] {\n    class Entwickler\n  }\n"
        "  class Tier:::rosa\n  classDef rosa fill:#f9f\n  cssClass \"Shape,foo\" rosa\n  style Square stroke:#f00"));
    ASSERT_TRUE(d.ok()) << d.error();
    // Gives null for an unknown id. The names whose recognition is itself under test are asserted
    // first, so a parser that misses them fails the test instead of dereferencing null.
    auto find = [&](const char* id) -> const ClassBox* {
        for (const auto& c : d->classes)
            if (c.id == id) return &c;
        return nullptr;
    };
    // The backticks only delimit the name: they are in neither the id nor the label, and the space
    // and the exclamation mark stay.
    ASSERT_TRUE(find("Tier Klasse!"));
    EXPECT_EQ(find("Tier Klasse!")->label, "Tier Klasse!");
    ASSERT_TRUE(find("Auto"));
    ASSERT_TRUE(find("bar") && find("foo") && find("baz"));
    // The class on the side of the "()" becomes the bare interface, left in "bar ()-- foo" and
    // right in "foo --() baz". foo is the plain end of both and stays an ordinary class.
    EXPECT_TRUE(find("bar")->interface_only);
    EXPECT_TRUE(find("baz")->interface_only);
    EXPECT_FALSE(find("foo")->interface_only);
    ASSERT_EQ(find("Square")->methods.size(), 1u);
    // Tildes open and close generics in nested fashion: in List~List~int~~ the first two open and
    // the last two close. The return type written after the parentheses is shown behind a colon.
    EXPECT_EQ(find("Square")->methods[0].text, "+getDistanceMatrix() : List<List<int>>");
    EXPECT_EQ(find("Shape")->annotation, "interface");
    // A dotted name makes one namespace for each part, parents first: Firma is index 0 and Technik
    // index 1 with parent 0. The quoted label goes to the last part only, and the class inside
    // refers to that one by its index.
    ASSERT_EQ(d->namespaces.size(), 2u);
    EXPECT_EQ(d->namespaces[0].label, "Firma");
    EXPECT_EQ(d->namespaces[1].label, "Die Technik");
    EXPECT_EQ(d->namespaces[1].parent, 0);
    EXPECT_EQ(find("Entwickler")->space, 1);
    // The same class arrives in two ways, by ":::" on Tier and by cssClass with a list for Shape
    // and foo. Square gets its stroke directly from a style statement.
    EXPECT_EQ(find("Tier")->style.fill, "#f9f");
    EXPECT_EQ(find("Shape")->style.fill, "#f9f");
    EXPECT_EQ(find("foo")->style.fill, "#f9f");
    EXPECT_EQ(find("Square")->style.stroke, "#f00");

    std::string svg = svg_of("classDiagram\n  namespace Formen {\n    class Dreieck\n  }\n  Dreieck ()-- Zeichnen");
    EXPECT_NE(svg.find(">Formen</text>"), std::string::npos);  // the namespace frame's title
    EXPECT_NE(svg.find("<circle"), std::string::npos);           // the lollipop
}

TEST(ClassAsDocumented, ConfigurationHidesEmptyBoxesAndFlattensNamespaces) {
    // B is never declared on its own, while A is, with a class Y inside. That difference decides
    // which frames are left once the hierarchy is switched off.
    const std::string spaces = "classDiagram\n  namespace A.B.C {\n    class X\n  }\n  namespace A {\n    class Y\n  }";
    std::string nested = svg_of(spaces);
    EXPECT_NE(nested.find(">B</text>"), std::string::npos);
    EXPECT_NE(nested.find(">C</text>"), std::string::npos);
    // The same source with a settings block in front. A keeps its frame in the flat form because
    // it has a declaration of its own, and the dotted name becomes a single title.
    std::string flat = svg_of("---\nconfig:\n  class:\n    hierarchicalNamespaces: false\n---\n" + spaces);
    EXPECT_NE(flat.find(">A.B.C</text>"), std::string::npos);
    EXPECT_NE(flat.find(">A</text>"), std::string::npos);
    EXPECT_EQ(flat.find(">B</text>"), std::string::npos);  // the parent made for the dotted name has no frame

    const std::string duck = "classDiagram\n  class Duck";
    // An exact count works because the diagram is a single class without relations, so the section
    // lines are the only line elements. With the setting on, both go.
    EXPECT_EQ(count(svg_of(duck), "<line"), 2u);  // the lines above the empty member sections
    EXPECT_EQ(count(svg_of("---\nconfig:\n  class:\n    hideEmptyMembersBox: true\n---\n" + duck), "<line"), 0u);
}

// --- ER diagrams ---

std::string summary(const ErDiagram& d) {
    // Entities as name or name=label, followed by the relations with no bar between. A relation is
    // written as name, cardinality, line, cardinality, name, so "id11--1id2" reads as id1, 1, --,
    // 1, id2.
    std::string s;
    for (const auto& e : d.entities) s += (s.empty() ? "" : " ") + e.name + (e.label != e.name ? "=" + e.label : "");
    // Indexed by the enum's value, so the order has to match the enum: exactly one, zero or one,
    // one or more, zero or more. The line is "--" for an identifying relation and ".." otherwise.
    const char* cards[] = {"1", "?", "+", "*"};
    for (const auto& r : d.relations)
        s += " " + d.entities[r.from].name + cards[static_cast<int>(r.from_card)] + (r.identifying ? "--" : "..") +
             cards[static_cast<int>(r.to_card)] + d.entities[r.to].name;
    return s;
}

// The worded forms must give the same relations as the symbols: "many(0) optionally to 0+" becomes
// "*..*", where "optionally" makes the line dotted. Class suffixes do not become part of an
// entity's name, and a quoted name keeps its quoting only in the label, as backticks.
TEST(ErAsDocumented, AliasesQuotedNamesWordsAndStyles) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"erDiagram\n  CAR 1 to zero or more NAMED-DRIVER : allows\n  PERSON many(0) optionally to 0+ NAMED-DRIVER : is",
         "CAR NAMED-DRIVER PERSON CAR1--*NAMED-DRIVER PERSON*..*NAMED-DRIVER"},
        {"erDiagram\n  A only one to one or many B\n  C zero or one to 1+ D\n  E one or zero optionally to many(1) F",
         "A B C D E F A1--+B C?--+D E?..+F"},
        {"erDiagram\n  p[Person] {\n    string name\n  }\n  a[\"Kundenkonto\"] ||--o| p : hat",
         "p=Person a=Kundenkonto a1--?p"},
        {"erDiagram\n  \"Mit ❤ Leerzeichen\"\n  \"Mit **Markdown**\"", "Mit ❤ Leerzeichen=`Mit ❤ Leerzeichen` Mit **Markdown**=`Mit **Markdown**`"},
        {"erDiagram\n  PERSON:::foo ||--|| CAR : owns\n  PERSON o{--|| HOUSE:::bar,baz : has\n  id1||--||id2 : label",
         "PERSON CAR HOUSE id1 id2 PERSON1--1CAR PERSON*--1HOUSE id11--1id2"},
    };
    for (const auto& c : cases) {
        auto d = parse_er_diagram(source_lines(c.source));
        ASSERT_TRUE(d.ok()) << c.source << " → " << d.error();
        EXPECT_EQ(summary(*d), c.expected) << c.source;
    }
    // A's style is put together from several places: fill from k1, stroke from k2 and the stroke
    // width from default, which no entity names. B gets k1 by a class statement, and the style
    // line takes a list, here B and A.
    auto d = parse_er_diagram(source_lines(
        "erDiagram\n  A:::k1,k2 ||--|| B : x\n  classDef k1 fill:#f96\n  classDef k2 stroke:#00f\n  classDef default stroke-width:4px\n"
        "  class B k1\n  style B,A color:#fff"));
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->entities[0].style.fill, "#f96");
    EXPECT_EQ(d->entities[0].style.stroke, "#00f");
    EXPECT_EQ(d->entities[0].style.stroke_width, "4px");
    EXPECT_EQ(d->entities[1].style.fill, "#f96");
    EXPECT_EQ(d->entities[1].style.color, "#fff");
}

// Each "ä" takes two bytes in UTF-8, so "||ääää" has 6 characters but 10 bytes. Cutting the quoted
// piece at a byte count could split one and leave an error text that is not valid UTF-8.
TEST(ErAsDocumented, ErrorTextsCutAtCharacterBoundaries) {
    auto r = render_mermaid("erDiagram\n  A ||ääää--o{ B", light(), 1);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(is_valid_utf8(r.error())) << r.error();
    EXPECT_NE(r.error().find("„||ääää“"), std::string::npos) << r.error();
}

// --- sources that must give a picture or an error, and soon ---

TEST(GraphKindsHostile, LimitsGiveAnErrorTextInsteadOfAHang) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // 1100 separate nodes without an edge, so only the limit of 1000 nodes can refuse it.
    std::string many_nodes = "flowchart TD\n";
    for (int i = 0; i < 1100; ++i) many_nodes += "  n" + std::to_string(i) + "\n";
    // Joining names with "&" links each source to each target, so one line of 41 names on either
    // side asks for 41 × 41 = 1681 edges.
    std::string product = "flowchart TD\n  " + repeat("a&", 40) + "a --> " + repeat("b&", 40) + "b\n";
    // Makes the names distinct. Each round turns the first "a&" left into "a0&", "a1&" and so on,
    // which no longer matches, so the next round finds the next one; the last bare "a" stays as
    // the 41st name.
    for (int i = 0; i < 40; ++i) product.replace(product.find("a&"), 2, "a" + std::to_string(i) + "&");
    for (int i = 0; i < 40; ++i) product.replace(product.find("b&"), 2, "b" + std::to_string(i) + "&");
    std::string long_edges = "flowchart TD\n";
    // A chain of 151 nodes, then 70 labelled edges from n0 to n150, n1 to n149 and so on, spanning
    // 150, 148 down to 12 steps of it. That is just 220 edges, but the 70 span 5670 steps
    // together, so the total length is what has to be limited.
    for (int i = 0; i < 150; ++i) long_edges += "  n" + std::to_string(i) + " --> n" + std::to_string(i + 1) + "\n";
    for (int i = 0; i < 70; ++i) long_edges += "  n" + std::to_string(i) + " -->|x| n" + std::to_string(150 - i) + "\n";
    std::string deep_subgraphs = "flowchart TD\n" + repeat("subgraph s\n", 100) + "a\n" + repeat("end\n", 100);
    // The groups follow one another instead of nesting, so this meets the limit on their number
    // while the source before it meets the one on depth.
    std::string many_subgraphs = "flowchart TD\n" + repeat("subgraph s\nend\n", 200);
    std::string deep_states = "stateDiagram-v2\n" + repeat("state s {\n", 300) + "a --> b\n" + repeat("}\n", 300);
    // One dotted name of 301 parts: it makes a namespace per part without a nested brace, so the
    // limit on their number has to catch it.
    std::string deep_spaces = "classDiagram\n  namespace " + repeat("n.", 300) + "x {\n  class A\n  }";
    struct Case {
        std::string source;
        const char* part;
    } cases[] = {
        {many_nodes, "zu viele Knoten (höchstens 1000)"},
        {product, "zu viele Verbindungen"},
        {long_edges, "zu viele lange Verbindungen"},
        {deep_subgraphs, "zu tief verschachtelt"},
        {many_subgraphs, "zu viele Gruppen"},
        {deep_states, "zu tief verschachtelt"},
        {deep_spaces, "zu viele Namensräume"},
    };
    // The first source that renders after all ends the test. Messages quote just the first 80
    // characters, as the sources run to thousands.
    for (const auto& c : cases) {
        auto r = render_mermaid(c.source, light(), 1);
        ASSERT_FALSE(r.ok()) << c.source.substr(0, 80);
        EXPECT_NE(r.error().find(c.part), std::string::npos) << c.source.substr(0, 80) << " → " << r.error();
    }
    // sizes are bounded rather than refused
    for (const std::string& fine : {"flowchart LR\n  A " + repeat("-", 5000) + "> B",
                                    "flowchart LR\n  A[" + repeat("sehr lang ", 4000) + "] --> B",
                                    "flowchart LR\n  A[\"`" + repeat("**", 20000) + "`\"]",
                                    "erDiagram\n  A {\n" + repeat("    string x\n", 400) + "  }"}) {
        // Each of these has to render: an arrow 5000 dashes long, a label of 40000 characters,
        // 20000 pairs of asterisks and an entity with 400 attributes. An error for size alone
        // would fail here.
        auto r = render_mermaid(fine, light(), 1);
        EXPECT_TRUE(r.ok()) << fine.substr(0, 60) << " → " << r.error();
    }
}

}  // namespace
}  // namespace qv
