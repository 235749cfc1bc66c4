// Mindmaps: the tree read from indentation, node shapes, icons and classes,
// the error texts, and the two-sided tidy layout.
#include <gtest/gtest.h>

#include <string>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/mindmap.hpp"

namespace qv {
namespace {

// "Root(A(B C))": each node's label in its shape's brackets, children in parentheses.
std::string summary(const Mindmap& m, int node = 0) {
    const MindNode& n = m.nodes[static_cast<std::size_t>(node)];
    // The rows are picked by the numeric value of the node's shape, so their order has to follow
    // the enumerators. The first row is empty, which is why a plain node prints its bare label. A
    // shape added without a row here would read past the end of the table.
    const char* shapes[][2] = {{"", ""}, {"[", "]"}, {"(", ")"}, {"((", "))"}, {"))", "(("}, {")", "("}, {"{{", "}}"}};
    const auto& d = shapes[static_cast<int>(n.shape)];
    std::string s = std::string(d[0]) + n.label + d[1];
    // The id is printed only where it differs from the label: "a[Eckig]" becomes "a=[Eckig]",
    // while "B(B)" is just "(B)".
    if (n.id != n.label) s = n.id + "=" + s;
    if (!n.icon.empty()) s += "<" + n.icon + ">";
    // The first class gets ":::" and the later ones a comma, so ":::urgent large" reads
    // ":::urgent,large".
    for (std::size_t k = 0; k < n.classes.size(); ++k) s += (k ? "," : ":::") + n.classes[k];
    std::string kids;
    // Children are found by scanning the whole list for nodes that name this one as parent, so
    // they appear in list order and the expected strings check that order too. The recursion ends
    // because parent links form a tree; a node that was its own ancestor would never return.
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].parent == node) kids += (kids.empty() ? "" : " ") + summary(m, static_cast<int>(i));
    return kids.empty() ? s : s + "(" + kids + ")";
}

TEST(MindmapParser, TreeShapesIconsAndClasses) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"mindmap\n  Root\n    A\n      B\n      C\n    D", "Root(A(B C) D)"},
        // a line between two indentations belongs to the nearest shallower node
        {"mindmap\nRoot\n    A\n        B\n      C", "Root(A(B C))"},
        {"mindmap\n\tRoot\n\t\tA\n\t\t\tB", "Root(A(B))"},
        {"mindmap\n  root((Mitte))\n    a[Eckig]\n    b(Rund)\n    c))Knall((\n    d)Wolke(\n    e{{Sechs}}\n    Frei",
         "root=((Mitte))(a=[Eckig] b=(Rund) c=))Knall(( d=)Wolke( e={{Sechs}} Frei)"},
        {"mindmap\n  Root\n    A\n    ::icon(fa fa-book)\n    B(B)\n    :::urgent large",
         "Root(A<fa fa-book> (B):::urgent,large)"},
        {"mindmap\n  r[\"Zitat: (in Klammern)\"]\n    x[\"#quot;a#quot; &lt; b\"]", "r=[Zitat: (in Klammern)](x=[\"a\" &lt; b])"},
        // a quoted text over several lines, then the tree goes on; a Markdown string keeps its backticks
        {"mindmap\n  id1[\"`**Wurzel** mit\n  zweiter Zeile`\"]\n    id2[Kind]",
         "id1=[`**Wurzel** mit\nzweiter Zeile`](id2=[Kind])"},
    };
    // A failed parse ends the whole test, because the result may be dereferenced only when it is
    // ok. A wrong summary is merely recorded and the next case still runs.
    for (const auto& c : cases) {
        auto m = parse_mindmap(source_lines(c.source));
        ASSERT_TRUE(m.ok()) << c.source << " → " << m.error();
        EXPECT_EQ(summary(*m), c.expected) << c.source;
    }
}

TEST(MindmapParser, ErrorsNameTheLine) {
    struct Case {
        const char* source;
        const char* part;
    } cases[] = {
        {"mindmap\n  Root\n  Zweite Wurzel", "Zeile 3: nur ein Wurzelknoten möglich: „Zweite Wurzel“ muss eingerückt sein"},
        {"mindmap\n  id[offen", "Zeile 2: „]“ am Ende des Knotens erwartet"},
        {"mindmap\n  id((halb)", "Zeile 2: „))“"},
        {"mindmap\n  ::icon(fa fa-book)", "Zeile 2: „::icon(…)“ nach einem Knoten erwartet"},
        {"mindmap\n  :::rot", "Zeile 2: „:::Klasse“"},
        {"mindmap", "Zeile 1: mindestens einen Knoten erwartet"},
    };
    // The sources go through the complete SVG call instead of the parser alone, so the text
    // compared is the one a caller receives. Only a part has to occur in it, which leaves the rest
    // of the wording free.
    for (const auto& c : cases) {
        auto r = mermaid_to_svg(c.source, mermaid_default_theme());
        ASSERT_FALSE(r.ok()) << c.source;
        EXPECT_NE(r.error().find(c.part), std::string::npos) << c.source << " → " << r.error();
    }
}

// A tree from "parent index" lists, with node sizes.
Mindmap tree(const std::vector<int>& parents) {
    // Only parent and depth are set here; the sizes live in the separate list of places that each
    // layout test fills.
    Mindmap m;
    for (int p : parents) {
        MindNode n;
        n.parent = p;
        // A parent has to stand before its children in the list, since its depth is read from the
        // nodes already pushed. {-1, 0, 1, 2} gives the depths 0, 1, 2, 3.
        n.depth = p < 0 ? 0 : m.nodes[static_cast<std::size_t>(p)].depth + 1;
        m.nodes.push_back(n);
    }
    return m;
}

// Places hold centres, so two boxes meet when the distance of their centres is below half the sum
// of their sizes, on both axes; both sides are doubled to avoid the division. Boxes that just
// touch do not count: centres 80 apart with widths 60 and 100 give 160 < 160, which is false.
bool overlap(const MindPlace& a, const MindPlace& b) {
    return std::abs(a.cx - b.cx) * 2 < a.w + b.w && std::abs(a.cy - b.cy) * 2 < a.h + b.h;
}

TEST(MindmapLayout, SubtreesNeverOverlapAndGrowOutwardsOnBothSides) {
    struct Case {
        const char* name;
        std::vector<int> parents;
    } cases[] = {
        {"page example", {-1, 0, 1, 1, 3, 0, 5, 5, 7, 8, 8, 8, 0, 12, 12}},
        {"one child", {-1, 0, 1, 2}},
        {"broad", {-1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 4, 5, 6, 6, 6, 6, 6, 6}},
        {"deep and tall", {-1, 0, 1, 2, 3, 4, 0, 6, 6, 6, 6, 6, 6, 6, 6, 0, 15}},
    };
    for (const auto& c : cases) {
        Mindmap m = tree(c.parents);
        std::vector<MindPlace> places(m.nodes.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            // Widths repeat every four nodes (60, 97, 134, 171) and heights every three (28, 40,
            // 52), so neighbours differ in both. Node 1 is 97 by 40, node 3 is 171 by 28.
            places[i].w = 60 + 37.0 * static_cast<double>(i % 4);  // mixed sizes, a tall root
            places[i].h = i == 0 ? 120 : 28 + 12.0 * static_cast<double>(i % 3);
        }
        layout_mindmap(m, places, 10);
        for (std::size_t i = 0; i < places.size(); ++i) {
            // The left and top edges must keep the margin of 10 passed to the layout; the missing
            // hundredth allows for rounding.
            EXPECT_GE(places[i].cx - places[i].w / 2, 9.99) << c.name << " " << i;
            EXPECT_GE(places[i].cy - places[i].h / 2, 9.99) << c.name << " " << i;
            for (std::size_t k = i + 1; k < places.size(); ++k)
                EXPECT_FALSE(overlap(places[i], places[k])) << c.name << ": " << i << " and " << k;
            // The root has parent -1, which would turn into a huge index below.
            if (i == 0) continue;
            const MindPlace& parent = places[static_cast<std::size_t>(m.nodes[i].parent)];
            // The side is the sign of the direction. A left child has side -1 and a negative
            // offset from its parent, so the product is positive just as on the right; a child on
            // the wrong side, or with side 0, fails.
            EXPECT_GT(places[i].side * (places[i].cx - parent.cx), 0) << c.name << " " << i;
        }
        // Counts the root's direct children, left in slot 0 and right in slot 1, by using the
        // comparison as the index.
        int sides[2] = {0, 0};
        for (std::size_t i = 1; i < places.size(); ++i)
            if (m.nodes[i].parent == 0) ++sides[places[i].side > 0];
        EXPECT_GE(sides[1], 1) << c.name;
        // A single branch goes right and leaves the left side empty, as in "one child"; from two
        // branches on, both sides must be used.
        if (sides[0] + sides[1] >= 2) {
            EXPECT_GE(sides[0], 1) << c.name;
        }
    }
}

TEST(MindmapLayout, BranchesKeepTheirOrderClockwise) {
    Mindmap m = tree({-1, 0, 0, 0, 0});
    std::vector<MindPlace> places(m.nodes.size(), MindPlace{0, 0, 50, 30});
    layout_mindmap(m, places, 0);
    // two right (top to bottom), then two left (bottom to top)
    EXPECT_EQ(places[1].side, 1);
    EXPECT_EQ(places[2].side, 1);
    EXPECT_LT(places[1].cy, places[2].cy);
    EXPECT_EQ(places[3].side, -1);
    EXPECT_EQ(places[4].side, -1);
    // A larger cy is further down, so branch 3 sits below branch 4 and the order runs on around
    // the root.
    EXPECT_GT(places[3].cy, places[4].cy);
    // Branch numbers count the root's children from 0 in source order, whichever side they land
    // on.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(places[static_cast<std::size_t>(i)].branch, i - 1);
}

TEST(MindmapDrawing, BranchesTakeTheColourScaleAndTheRootItsOwnColour) {
    const auto th = mermaid_default_theme();
    auto svg = mermaid_to_svg("mindmap\n  Wurzel\n    A\n      A1\n    B\n    C", th);
    ASSERT_TRUE(svg.ok()) << svg.error();
    EXPECT_NE(svg->find("fill:" + th.mindmap_root_fill), std::string::npos);
    for (int i = 0; i < 3; ++i) EXPECT_NE(svg->find("stroke:" + th.scale_colors[static_cast<std::size_t>(i)]), std::string::npos) << i;
    // Three branches use the entries 0 to 2. A1 lies inside A and must not take a fourth colour,
    // which this check can only show while entry 3 differs from every other stroke in the picture.
    EXPECT_EQ(svg->find("stroke:" + th.scale_colors[3]), std::string::npos);
}

}  // namespace
}  // namespace qv
