// C4 diagrams: the parser (elements, boundaries, relations, style and layout
// calls), its error texts and the row layout.
#include <gtest/gtest.h>

#include "editor/mermaid/c4.hpp"
#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "error_cases.hpp"
#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

// Flattens a parsed diagram into one line, so that a single string comparison covers all of it.
// Boundaries come first, then elements, then relations, and empty parts are left out:
// "person:a=Kunde A{Ein Kunde}<b0" is a person with a description but no technology, inside
// boundary b0.
std::string summary(const C4Diagram& d) {
    // Both tables are indexed by the numeric value of the enums, so their order must follow the
    // declarations in the parser. The empty first form stands for the plain shape: "system" plus
    // "Db" gives "systemDb".
    static const char* shapes[] = {"person", "system", "container", "component"};
    static const char* forms[] = {"", "Db", "Queue"};
    std::string s = d.kind + " \"" + d.title + "\"";
    for (const auto& b : d.boundaries) {
        s += " B:" + b.alias + "=" + b.label;
        if (!b.type.empty()) s += "[" + b.type + "]";
        if (!b.descr.empty()) s += "{" + b.descr + "}";
        // The parent is an index into the same list, negative at the top level.
        if (b.parent >= 0) s += "<" + d.boundaries[b.parent].alias;
    }
    for (const auto& e : d.elements) {
        s += std::string(" ") + shapes[static_cast<int>(e.shape)] + forms[static_cast<int>(e.form)] + (e.external ? "_ext" : "") +
             ":" + e.alias + "=" + e.label;
        if (!e.techn.empty()) s += "[" + e.techn + "]";
        if (!e.descr.empty()) s += "{" + e.descr + "}";
        if (e.boundary >= 0) s += "<" + d.boundaries[e.boundary].alias;
        // One set colour prints all three places, so a missing one stays visible as a gap:
        // "(grey,red,)" has no border colour.
        if (!e.bg.empty() || !e.font.empty() || !e.border.empty()) s += "(" + e.bg + "," + e.font + "," + e.border + ")";
    }
    for (const auto& r : d.relations) {
        // A relation in both directions is tested first, so it prints "<>" whatever its backward
        // flag says.
        s += " " + r.from + (r.both ? "<>" : r.backward ? "<" : ">") + r.to + ":" + r.label;
        if (!r.techn.empty()) s += "[" + r.techn + "]";
        if (!r.text_color.empty() || !r.line_color.empty()) s += "(" + r.text_color + "," + r.line_color + ")";
        // Either offset alone prints the pair, so a style call that sets only $offsetY to -10
        // reads "@0,-10".
        if (r.offset_x != 0 || r.offset_y != 0) s += "@" + std::to_string(static_cast<int>(r.offset_x)) + "," +
                                                      std::to_string(static_cast<int>(r.offset_y));
    }
    return s + " rows " + std::to_string(d.shapes_in_row) + "/" + std::to_string(d.boundaries_in_row);
}

// The fourth case also pins down what is dropped: the leading 1 of RelIndex, and "url(x)" as a
// border colour. Its style calls match by direction, so the one for b, a leaves the relation from
// a to b alone. In the last case the Person line belongs to the description block and makes no
// element.
TEST(C4Parser, ElementsBoundariesRelationsAndStyles) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"C4Context\n  title System Context\n  Enterprise_Boundary(b0, \"Bank\") {\n"
         "    Person(a, \"Kunde A\", \"Ein Kunde\")\n    Person_Ext(c, \"Kunde C\")\n"
         "    System_Boundary(b2, \"Innen\") {\n      SystemDb(s, \"Datenbank\", \"Speichert\")\n    }\n  }\n"
         "  SystemQueue_Ext(q, Warteschlange)\n  BiRel(a, s, \"Uses\")\n  Rel(s, q, \"Sends\", \"SMTP\")",
         "C4Context \"System Context\" B:b0=Bank[ENTERPRISE] B:b2=Innen[SYSTEM]<b0 person:a=Kunde A{Ein Kunde}<b0 "
         "person_ext:c=Kunde C<b0 systemDb:s=Datenbank{Speichert}<b2 systemQueue_ext:q=Warteschlange a<>s:Uses "
         "s>q:Sends[SMTP] rows 4/2"},
        // technology before the description; named arguments, also in any place; tags are ignored
        {"C4Container\n  Container_Boundary(c1, \"Banking\") {\n"
         "    Container(spa, \"SPA\", \"JavaScript, Angular\", \"Provides all\", $tags=\"v1.0\")\n"
         "    ComponentDb_Ext(db, \"DB\", $descr=\"Stores\", $techn=\"SQL\")\n  }",
         "C4Container \"\" B:c1=Banking[CONTAINER] container:spa=SPA[JavaScript, Angular]{Provides all}<c1 "
         "componentDb_ext:db=DB[SQL]{Stores}<c1 rows 4/2"},
        // deployment nodes: "{" right after ")" or on the next line; layout hints are ignored
        {"C4Deployment\n  Deployment_Node(mob, \"Gerät\", \"iOS\"){\n    Node_L(app, \"App\", \"Swift\", \"läuft\")\n    {\n"
         "      Component(x, \"X\", \"C\")\n    }\n  }\n  Lay_D(mob, app)",
         "C4Deployment \"\" B:mob=Gerät[iOS] B:app=App[Swift]{läuft}<mob component:x=X[C]<app rows 4/2"},
        {"C4Dynamic\n  System(a, \"A\")\n  System(b, \"B\")\n  Rel_Back(a, b, \"liest\")\n  RelIndex(1, b, a, \"schreibt\")\n"
         "  UpdateElementStyle(a, $fontColor=\"red\", $bgColor=\"grey\", $borderColor=\"url(x)\")\n"
         "  UpdateRelStyle(b, a, \"red\", \"blue\", \"-40\", \"60\")\n  UpdateRelStyle(a, b, $offsetY=\"-10\")\n"
         "  UpdateLayoutConfig($c4ShapeInRow=\"3\", $c4BoundaryInRow=\"1\")",
         "C4Dynamic \"\" system:a=A(grey,red,) system:b=B a<b:liest@0,-10 b>a:schreibt(red,blue)@-40,60 rows 3/1"},
        {"C4Context\n  accDescr {\n    Person(x, \"nur Text\")\n  }\n  System(a, \"A\")", "C4Context \"\" system:a=A rows 4/2"},
    };
    for (const auto& c : cases) {
        auto d = parse_c4(source_lines(c.source));
        ASSERT_TRUE(d.ok()) << c.source << " → " << d.error();
        EXPECT_EQ(summary(*d), c.expected) << c.source;
    }
}

TEST(C4Parser, ErrorsNameTheLine) {
    error_cases::expect_errors({
        {"C4Context\n  Persona(a, \"A\")", "Zeile 2: unbekannter C4-Aufruf „Persona“"},
        {"C4Context\n  Person a", "Zeile 2: Aufruf wie „Person(alias, \"Name\")“ erwartet"},
        {"C4Context\n  Person(a, \"A\") extra", "Zeile 2: „{“ oder Zeilenende nach „)“"},
        {"C4Context\n  Person(a, \"A\") {\n  }", "Zeile 2: „Person“ kann nichts enthalten"},
        {"C4Context\n  System()", "Zeile 2: Alias als erstes Argument von „System“"},
        {"C4Context\n  }", "Zeile 2: „}“ ohne offene Grenze"},
        {"C4Context\n  Boundary(b, \"B\") {\n  System(s, \"S\")", "„}“ erwartet („b“ ist nicht geschlossen)"},
        {"C4Context\n  Boundary(b, \"B\")\n  System(s, \"S\")", "Zeile 3: „{“ erwartet"},
        {"C4Context\n  Rel(a)", "Zeile 2: „Rel(von, nach, \"Text\")“ erwartet"},
        {"C4Context\n  System(a, \"A\")\n  Rel(a, b, \"x\")", "Zeile 3: unbekannter Name „b“"},
    });
}

// A source that does not parse is recorded as a failure and gives an empty placement, so callers
// check the sizes before they index into the lists.
C4Placement placed(const std::string& src) {
    auto d = parse_c4(source_lines(src));
    EXPECT_TRUE(d.ok()) << src << " → " << (d.ok() ? "" : d.error());
    return d.ok() ? layout_c4(*d, mermaid_default_theme(), 0) : C4Placement{};
}

TEST(C4Layout, ShapesFillRowsAndBoundariesEncloseTheirShapes) {
    const std::string three = "C4Context\n  System(a, \"A\")\n  System(b, \"B\")\n  System(c, \"C\")\n";
    auto w = placed(three).elements;
    // The same three shapes with two to a row instead of the default four. The base source ends in
    // a line break, which puts the appended call on a line of its own.
    auto n = placed(three + "  UpdateLayoutConfig($c4ShapeInRow=\"2\")").elements;
    ASSERT_EQ(w.size(), 3u);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_DOUBLE_EQ(w[0].y, w[2].y);
    EXPECT_LT(w[0].x + w[0].w, w[1].x);
    EXPECT_LT(w[1].x + w[1].w, w[2].x);
    EXPECT_DOUBLE_EQ(n[0].y, n[1].y);
    EXPECT_GT(n[2].y, n[0].y + n[0].h);  // the third starts a new row …
    EXPECT_DOUBLE_EQ(n[2].x, n[0].x);    // … at its left end

    // Both lists follow the order of the source, across nesting: elements 0 to 2 are out, in and
    // p, boundaries 0 to 2 are b, c and d.
    auto nested = placed("C4Context\n  System(out, \"Draußen\")\n  Boundary(b, \"Grenze\") {\n"
                         "    System(in, \"Drinnen\", \"mit einer langen Beschreibung, die umbrochen wird\")\n"
                         "    Boundary(c, \"Innen\") {\n      Person(p, \"P\")\n    }\n  }\n  Boundary(d, \"Daneben\") {\n  }");
    ASSERT_EQ(nested.boundaries.size(), 3u);
    const C4Box& f = nested.boundaries[0];
    // Strict on all four sides, so a shared edge fails: a box from 10 to 30 is not inside one from
    // 0 to 30.
    auto inside = [](const C4Box& in, const C4Box& out) {
        return in.x > out.x && in.y > out.y && in.x + in.w < out.x + out.w && in.y + in.h < out.y + out.h;
    };
    EXPECT_TRUE(inside(nested.elements[1], f));
    EXPECT_TRUE(inside(nested.boundaries[1], f));
    EXPECT_TRUE(inside(nested.elements[2], nested.boundaries[1]));
    EXPECT_GT(nested.elements[1].y, f.y + nested.boundary_texts[0].h);  // below the frame's title
    EXPECT_GT(nested.boundaries[1].y, nested.elements[1].y + nested.elements[1].h);  // boundaries below the shapes
    // The rule for a frame holds at the top level as well: boundaries start below the shapes
    // beside them.
    EXPECT_GT(f.y, nested.elements[0].y + nested.elements[0].h);
    EXPECT_DOUBLE_EQ(nested.boundaries[2].y, f.y);  // two boundaries to a row
    // The empty boundary d still takes a place in the row. The nested c does not count there, as
    // it belongs to the row inside b.
    EXPECT_GT(nested.boundaries[2].x, f.x + f.w);
    EXPECT_GE(nested.all.w, nested.boundaries[2].x + nested.boundaries[2].w);
    EXPECT_GE(nested.all.h, f.y + f.h);
}

TEST(TextLayout, WrapsAtSpacesKeepsLongWordsWholeAndStopsAfterFortyLines) {
    const MermaidTheme t = mermaid_default_theme();
    auto lines = wrap_lines(t, "eins zwei drei vier fünf sechs sieben acht<br/>neun", 14, 100);
    // Where the lines break depends on the font's metrics, so the test checks properties instead
    // of exact lines: each fits into the width of 100, and joined with spaces they give the
    // original text, so no word was lost or split.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "neun");  // a line break is kept
    std::string joined;
    // Leaves out the last line, which comes from the explicit break and would not rejoin with a
    // space.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(text_width(t.font_family, lines[i], 14), 100) << lines[i];
        joined += (i ? " " : "") + lines[i];
    }
    EXPECT_EQ(joined, "eins zwei drei vier fünf sechs sieben acht");
    // The long word exceeds the width of 50 and still stands whole on the first line; the word
    // after it has to move down.
    EXPECT_EQ(wrap_lines(t, "Donaudampfschifffahrtsgesellschaft kurz", 14, 50).front(), "Donaudampfschifffahrtsgesellschaft");
    std::string endless;
    for (int i = 0; i < 5000; ++i) endless += "Wort ";
    auto cut = wrap_lines(t, endless, 14, 100);
    // To hold all 5000 words, 40 lines would need 125 words each, far more than fit, so the text
    // is certain to be cut. The ellipsis is part of the fortieth line and does not add another.
    EXPECT_EQ(cut.size(), 40u);
    EXPECT_TRUE(cut.back().ends_with("…"));
}

}  // namespace
}  // namespace qv
