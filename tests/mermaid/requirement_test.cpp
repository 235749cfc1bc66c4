// Requirement diagrams: the parser (boxes, fields, relations, styles), its
// error texts and how relations and styled boxes are drawn.
#include <gtest/gtest.h>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "error_cases.hpp"
#include "editor/mermaid/requirement.hpp"

namespace qv {
namespace {

// Writes a diagram as one line: the boxes in list order as "Kind:name{fields}:::class", then " /",
// then the relations as "from-relation>to". The slash is written even when there are no relations,
// so such expected strings end in " /".
std::string summary(const RequirementDiagram& d) {
    std::string s;
    for (const auto& n : d.nodes) {
        if (!s.empty()) s += ' ';
        // The title carries two characters of decoration at each end, which are cut off. An empty
        // title stands for a box without a known kind and prints "?", as for "fremd", which is
        // named only in a relation.
        std::string kind = req_kind_title(n.kind);
        s += (kind.empty() ? "?" : kind.substr(2, kind.size() - 4)) + ":" + n.name;
        std::string fields;
        // Empty fields are left out, so the position of a value does not tell which field it came
        // from: an element's "{simulation}" is its type and "{reqs/a}" its docRef.
        for (const auto* f : {&n.id, &n.text, &n.risk, &n.verify, &n.type, &n.docref})
            if (!f->empty()) fields += (fields.empty() ? "" : "|") + *f;
        if (!fields.empty()) s += "{" + fields + "}";
        for (const auto& c : n.classes) s += ":::" + c;
    }
    s += " /";
    // Relations refer to their boxes by index into the node list, so the backward form "b <-
    // copies - a" has to arrive as from a to b.
    for (const auto& r : d.relations)
        s += " " + d.nodes[r.from].name + "-" + std::string(req_relation_name(r.kind)) + ">" + d.nodes[r.to].name;
    return s;
}

// The expected strings also fix how values are normalised: "high" and "DEMONSTRATION" come out as
// "High" and "Demonstration", and a quoted value gains backticks around it.
TEST(RequirementParser, BoxesFieldsAndRelations) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"requirementDiagram\n  requirement test_req {\n  id: 1\n  text: the test text.\n  risk: high\n"
         "  verifymethod: test\n  }\n  element test_entity {\n  type: simulation\n  }\n"
         "  test_entity - satisfies -> test_req",
         "Requirement:test_req{1|the test text.|High|Test} Element:test_entity{simulation} / "
         "test_entity-satisfies>test_req"},
        // the backward form names the destination first
        {"requirementDiagram\n  element a {\n    docRef: reqs/a\n  }\n  requirement b {\n  }\n  b <- copies - a",
         "Element:a{reqs/a} Requirement:b / a-copies>b"},
        // quotes around names and values (a quoted value is a Markdown string), any case for the enumerations
        {"requirementDiagram\n  designConstraint \"__grenze__\" {\n    id: \"1.2.3\"\n    text: \"*kursiv* **fett**\"\n"
         "    risk: Medium\n    verifymethod: DEMONSTRATION\n  }",
         "Design Constraint:__grenze__{`1.2.3`|`*kursiv* **fett**`|Medium|Demonstration} /"},
        {"requirementDiagram\n  functionalRequirement f {\n  }\n  interfaceRequirement i {\n  }\n"
         "  performanceRequirement p {\n  }\n  physicalRequirement q {\n  }\n"
         "  f - contains -> i\n  i - derives -> p\n  p - refines -> q\n  q - traces -> f\n  f - verifies -> q",
         "Functional Requirement:f Interface Requirement:i Performance Requirement:p Physical Requirement:q / "
         "f-contains>i i-derives>p p-refines>q q-traces>f f-verifies>q"},
        // "{" on its own line, an empty body on one line, a relation to a name never defined
        {"requirementDiagram\n  requirement r\n  {\n  id: 7\n  }\n  element e {}\n  e - satisfies -> fremd",
         "Requirement:r{7} Element:e ?:fremd / e-satisfies>fremd"},
        // classes by ":::" in the definition, after it and by "class"
        {"requirementDiagram\n  requirement r:::a,b {\n  }\n  element e {\n  }\n  e:::c\n  class r,e d",
         "Requirement:r:::a:::b:::d Element:e:::c:::d /"},
    };
    // A parse error ends the test, since the result must not be read then; a differing summary
    // lets the remaining cases run.
    for (const auto& c : cases) {
        auto r = parse_requirement_diagram(source_lines(c.source));
        ASSERT_TRUE(r.ok()) << c.source << " → " << r.error();
        EXPECT_EQ(summary(*r), c.expected) << c.source;
    }
    // The summary does not show the direction, so it is checked on its own.
    auto lr = parse_requirement_diagram(source_lines("requirementDiagram\n  direction LR\n  element e {\n  }"));
    ASSERT_TRUE(lr.ok());
    EXPECT_EQ(lr->dir, RankDir::LR);
}

// The two boxes separate the layers: r has a class and an own style on top of the default class, e
// has only the default and an own style.
TEST(RequirementParser, StylesApplyDefaultThenClassesThenOwnStyle) {
    auto d = parse_requirement_diagram(source_lines(
        "requirementDiagram\n  requirement r:::warm {\n  }\n  element e {\n  }\n"
        "  classDef default fill:#eeeeee,stroke:#111111\n  classDef warm fill:#ffaa00, font-weight:bold\n"
        "  style r stroke:#ff0000, color: green\n  style e fill:url(#boese)"));
    ASSERT_TRUE(d.ok()) << d.error();
    // Fill goes from the default #eeeeee to #ffaa00 by "warm"; stroke goes from #111111 to #ff0000
    // by the own style; the text colour comes from the own style alone and the bold weight from
    // "warm" alone. Nodes are in the order of their definition, so index 0 is r.
    FlowStyle r = req_node_style(*d, d->nodes[0]);
    EXPECT_EQ(r.fill, "#ffaa00");
    EXPECT_EQ(r.stroke, "#ff0000");
    EXPECT_EQ(r.color, "green");
    EXPECT_TRUE(style_bold(r));
    FlowStyle e = req_node_style(*d, d->nodes[1]);
    EXPECT_EQ(e.fill, "#eeeeee");  // the unsafe value is dropped
    // The own style of e sets no stroke, so the default class still supplies it.
    EXPECT_EQ(e.stroke, "#111111");
    EXPECT_FALSE(style_bold(e));
}

TEST(RequirementParser, ErrorsNameTheLine) {
    error_cases::expect_errors({
        {"requirementDiagram\n  requirement r {\n    risk: extreme\n  }", "Zeile 3: Risiko „low“, „medium“ oder „high“"},
        {"requirementDiagram\n  requirement r {\n    verifymethod: raten\n  }", "Zeile 3: Prüfmethode"},
        {"requirementDiagram\n  requirement r {\n    docref: x\n  }", "Zeile 3: Feld „id“, „text“, „risk“ oder „verifymethod“"},
        {"requirementDiagram\n  element e {\n    risk: low\n  }", "Zeile 3: Feld „type“ oder „docRef“"},
        {"requirementDiagram\n  element e {\n    nur text\n  }", "Zeile 3: „Feld: Wert“ oder „}“"},
        {"requirementDiagram\n  requirement r {\n    id: 1", "„}“ erwartet („r“ aus Zeile 2"},
        {"requirementDiagram\n  requirement r\n  id: 1", "Zeile 3: „{“ erwartet"},
        {"requirementDiagram\n  a - likes -> b", "Zeile 2: Beziehung contains, copies"},
        {"requirementDiagram\n  a -> b", "Zeile 2: „Quelle - Beziehung -> Ziel“"},
        {"requirementDiagram\n  b <- traces a", "Zeile 2: „Ziel <- Beziehung - Quelle“"},
        {"requirementDiagram\n  irgendwas", "Zeile 2: Anforderung, Element, Beziehung"},
        {"requirementDiagram\n  direction XY", "Zeile 2: Richtung"},
        {"requirementDiagram", "Zeile 1: mindestens eine Anforderung oder ein Element"},
    });
}

TEST(RequirementDraw, ContainsIsSolidOtherRelationsAreDashedAndStyledBoxesStayReadable) {
    const std::string src =
        "requirementDiagram\n  requirement a {\n  }\n  requirement b {\n  }\n  element c {\n  }\n"
        "  a - contains -> b\n  c - satisfies -> b\n  c - traces -> a\n  style a fill:#ffd8b0";
    // The dark theme is needed for the text colours below: its normal text colour is meant for
    // dark boxes and has to give way on the light fill of a.
    auto svg = mermaid_to_svg(src, mermaid_dark_theme());
    ASSERT_TRUE(svg.ok()) << svg.error();
    std::size_t dashed = 0;
    // Counts every occurrence by searching on from one character past the last hit. Of the three
    // relations, satisfies and traces each give one and contains gives none, which makes 2.
    for (std::size_t p = svg->find("stroke-dasharray:10,7"); p != std::string::npos; p = svg->find("stroke-dasharray:10,7", p + 1))
        ++dashed;
    EXPECT_EQ(dashed, 2u);
    EXPECT_NE(svg->find("&lt;&lt;contains&gt;&gt;"), std::string::npos);
    // the light fill gets dark text in the dark theme; the other boxes keep the theme's text colour
    EXPECT_NE(svg->find("fill:#000000;font-weight:bold\">a<"), std::string::npos);
    // The end of the pattern, with the label between ">" and "<", ties the colour to the name of
    // box b, so the same colour elsewhere in the picture cannot satisfy the check.
    EXPECT_NE(svg->find("fill:" + mermaid_dark_theme().primary_text_color + ";font-weight:bold\">b<"), std::string::npos);
}

}  // namespace
}  // namespace qv
