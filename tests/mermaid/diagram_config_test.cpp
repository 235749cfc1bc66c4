// What every kind gets centrally: front matter and init directives (also
// spread over several lines), the front-matter title, the names of kinds
// not drawn, and error texts that never split a character.
#include <gtest/gtest.h>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/diagram_config.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/theme.hpp"
#include "store/text.hpp"
#include "svg_scan.hpp"

namespace qv {
namespace {

// Settings are checked at two depths. The first test calls read_diagram_config and looks at the
// dotted keys and at the body that is left; the others draw whole diagrams and search the SVG for
// colours, sizes and texts that a setting should add or remove. Comparing with a picture drawn
// without the setting shows that the setting made the difference. The last two tests look at error
// texts instead. Themes are passed into every drawing call, so no test depends on settings left by
// another.
TEST(DiagramConfig, FrontMatterAndDirectivesIntoDottedKeys) {
    auto c = read_diagram_config(
        "\n---\n"
        "    # a comment\n"
        "    title: \"Ein Titel\"   # and another\n"
        "    displayMode: compact\n"
        "    config:\n"
        "#        theme: forest\n"
        "        themeCSS: \" erste Zeile \\n\n"
        "            #item36 { fill: CadetBlue }\n"
        "        \"\n"
        "        gantt:\n"
        "            useWidth: 400\n"
        "---\n"
        "%%{init: {\n"
        "  'theme': 'neutral',\n"
        "  \"themeVariables\": { \"primaryColor\": \"#ff0000\", 'lineColor': \"#00ff00\" }\n"
        "}}%%\n"
        "%%{wrap}%%\n"
        "gantt\n"
        "  %% a comment stays\n");
    ASSERT_TRUE(c.ok()) << c.error();
    const auto& v = c->config;
    // The quotes and the comment after them are stripped, but a "#" inside quotes is text, which
    // is why #item36 survives in themeCSS below.
    EXPECT_EQ(v.get("title"), "Ein Titel");
    EXPECT_EQ(v.get("displayMode"), "compact");
    EXPECT_EQ(v.get("config.gantt.useWidth"), "400");
    EXPECT_FALSE(v.get("config.theme").has_value() && *v.get("config.theme") == "forest");
    // The quoted value runs over three source lines and ends at the quote that stands alone.
    ASSERT_TRUE(v.get("config.themeCSS").has_value());
    EXPECT_NE(v.get("config.themeCSS")->find("#item36"), std::string_view::npos);
    // A directive's keys land under "config.", the same place as those of the front matter's
    // config block, so readers need to look up one name only. Single and double quotes are both
    // accepted, for keys and for values.
    EXPECT_EQ(v.get("config.theme"), "neutral");
    EXPECT_EQ(v.get("config.themeVariables.primaryColor"), "#ff0000");
    EXPECT_EQ(v.get("config.themeVariables.lineColor"), "#00ff00");
    // blanked out, line numbers kept: the header is on line 18
    auto lines = source_lines(c->body);
    // Only the blanked part precedes the header, so the first line returned must be the header
    // itself.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "gantt");
    EXPECT_EQ(lines[0].number, 19);
}

TEST(DiagramConfig, ThemeSettingsReachThePictureAndBadColoursDoNot) {
    auto forest = mermaid_to_svg("%%{init: {'theme': 'forest'}}%%\ngraph TD\n  a --> b", mermaid_default_theme());
    ASSERT_TRUE(forest.ok()) << forest.error();
    // This colour comes from the forest scheme, so finding it shows that the directive was applied
    // and not merely accepted.
    EXPECT_NE(forest->find("#cde498"), std::string::npos);
    // the app's dark palette is kept: a light scheme in the source does not override it
    auto dark = mermaid_to_svg("%%{init: {'theme': 'forest'}}%%\ngraph TD\n  a --> b", mermaid_dark_theme());
    ASSERT_TRUE(dark.ok());
    EXPECT_EQ(dark->find("#cde498"), std::string::npos);
    auto vars = mermaid_to_svg(
        "---\nconfig:\n  themeVariables:\n    primaryColor: \"#ab12cd\"\n    lineColor: \"url(#evil)\"\n---\ngraph TD\n  a --> b",
        mermaid_default_theme());
    ASSERT_TRUE(vars.ok()) << vars.error();
    EXPECT_NE(vars->find("#ab12cd"), std::string::npos);
    // The bad line colour is dropped by itself: the diagram still draws and its good neighbour
    // #ab12cd is used. The search covers the whole picture, so drawing arrow heads through url()
    // references would fail here too.
    EXPECT_EQ(vars->find("url("), std::string::npos);
    // keys the pages use that change nothing here are accepted
    for (const char* src : {"---\nconfig:\n  look: handDrawn\n  layout: elk\n  htmlLabels: false\n---\ngraph TD\n a-->b",
                            "---\nconfig:\n  flowchart:\n    curve: stepBefore\n---\ngraph LR\n a-->b"}) {
        auto r = render_mermaid(src, {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, false}, 1);
        EXPECT_TRUE(r.ok()) << src << " → " << r.error();
    }
}

// The settings of the chart kinds, given the same way by front matter and by
// an init directive; a colour that is not one never reaches the picture.
TEST(DiagramConfig, ChartSettingsByFrontMatterAndByDirective) {
    const MermaidTheme th = mermaid_default_theme();
    struct Case {
        const char* yaml;     // under "config:"
        const char* json;     // the same as the directive's object
        const char* body;
        const char* present;  // in the picture with the setting, not without it
        const char* absent;   // the other way round
    } cases[] = {
        {"themeVariables:\n    cScale0: '#ab0001'", "{'themeVariables': {'cScale0': '#ab0001'}}", "timeline\n  2024 : a",
         "fill:#ab0001", nullptr},
        {"themeVariables:\n    cScaleLabel0: '#ab0002'", "{'themeVariables': {'cScaleLabel0': '#ab0002'}}",
         "mindmap\n  w\n    k", "fill:#ab0002", nullptr},
        {"themeVariables:\n    quadrant1Fill: '#ab0003'", "{'themeVariables': {'quadrant1Fill': '#ab0003'}}",
         "quadrantChart\n  quadrant-1 Eins", "fill:#ab0003", nullptr},
        {"themeVariables:\n    quadrant1TextFill: '#ab0004'", "{'themeVariables': {'quadrant1TextFill': '#ab0004'}}",
         "quadrantChart\n  quadrant-1 Eins", "fill:#ab0004", nullptr},
        {"themeVariables:\n    quadrantPointFill: '#ab0005'", "{'themeVariables': {'quadrantPointFill': '#ab0005'}}",
         "quadrantChart\n  P: [0.2, 0.3]", "fill:#ab0005", nullptr},
        {"quadrantChart:\n    chartWidth: 321", "{'quadrantChart': {'chartWidth': 321}}", "quadrantChart\n  quadrant-1 Eins",
         "width=\"321\"", nullptr},
        {"timeline:\n    disableMulticolor: true", "{'timeline': {'disableMulticolor': true}}",
         "timeline\n  2002 : a\n  2004 : b", nullptr, "fill:#ffff78"},
        {"xyChart:\n    width: 777", "{'xyChart': {'width': 777}}", "xychart\n  x-axis [a, b]\n  bar [1, 2]",
         "width=\"777\"", nullptr},
        {"themeVariables:\n    xyChart:\n      titleColor: '#ab0006'", "{'themeVariables': {'xyChart': {'titleColor': '#ab0006'}}}",
         "xychart\n  title T\n  x-axis [a, b]\n  bar [1, 2]", "fill:#ab0006", nullptr},
        {"gitGraph:\n    showBranches: false", "{'gitGraph': {'showBranches': false}}",
         "gitGraph\n  commit\n  branch zweig\n  commit", nullptr, ">zweig<"},
        {"themeVariables:\n    git0: '#ab0007'", "{'themeVariables': {'git0': '#ab0007'}}", "gitGraph\n  commit",
         "#ab0007", nullptr},
        {"class:\n    hideEmptyMembersBox: true", "{'class': {'hideEmptyMembersBox': true}}", "classDiagram\n  class A",
         nullptr, "<line"},
    };
    for (const auto& c : cases) {
        // The picture without the setting is the control for both checks. `present` must be
        // missing from it, as a text that is there anyway would prove nothing.
        auto without = mermaid_to_svg(c.body, th);
        ASSERT_TRUE(without.ok()) << c.body << " → " << without.error();
        if (c.present) {
            EXPECT_EQ(without->find(c.present), std::string::npos) << c.body;
        }
        // The yaml text is placed two spaces deep under "config:", so the further lines in the
        // table carry their own four or more. The json is the complete value of init, including
        // its outer braces.
        const std::string sources[] = {
            std::string("---\nconfig:\n  ") + c.yaml + "\n---\n" + c.body,
            std::string("%%{init: ") + c.json + "}%%\n" + c.body,
        };
        for (const auto& src : sources) {
            auto with = mermaid_to_svg(src, th);
            ASSERT_TRUE(with.ok()) << src << " → " << with.error();
            if (c.present) {
                EXPECT_NE(with->find(c.present), std::string::npos) << src;
            }
            if (c.absent) {
                EXPECT_EQ(with->find(c.absent), std::string::npos) << src;
            }
        }
        // The reverse control: a text that the default picture never had could not be removed by
        // the setting. For disableMulticolor, #ffff78 has to be there first.
        if (c.absent) {
            EXPECT_NE(without->find(c.absent), std::string::npos) << c.body;
        }
    }
    // what is no colour is left out
    for (const char* setting : {"cScale0: 'url(#x)'", "cScaleLabel0: 'red;stroke:url(#x)'", "quadrant1Fill: 'url(#x)'",
                                "quadrantTitleFill: 'red;stroke:url(#x)'", "git0: 'red;stroke:url(#x)'"}) {
        // Five settings on three kinds make 15 pictures, so a bad value is also tried where the
        // kind has no use for it. "red;stroke:url(#x)" starts with a real colour name; copied
        // unchecked into a style it would add a second property, so the value has to be checked as
        // a whole.
        for (const char* body : {"timeline\n  title T\n  2024 : a", "quadrantChart\n  title T\n  quadrant-1 Eins",
                                 "gitGraph\n  commit"}) {
            auto svg = mermaid_to_svg(std::string("---\nconfig:\n  themeVariables:\n    ") + setting + "\n---\n" + body, th);
            ASSERT_TRUE(svg.ok()) << setting << " " << body;
            EXPECT_EQ(svg->find("url("), std::string::npos) << setting << " " << body;
        }
    }
}

// Some kinds draw a title themselves and others rely on the central one, and both routes must end
// in a single title. A new kind should get a row here, and a second one if it has a title of its
// own.
TEST(DiagramConfig, FrontMatterTitleIsDrawnOnceForEveryKind) {
    const MermaidTheme th = mermaid_default_theme();
    struct Case {
        const char* body;
        const char* own;  // the kind's own title, which wins
    } cases[] = {
        {"graph TD\n a --> b", nullptr},
        {"stateDiagram-v2\n [*] --> a", nullptr},
        {"classDiagram\n class A", nullptr},
        {"erDiagram\n A ||--o{ B : hat", nullptr},
        {"sequenceDiagram\n A->>B: x", nullptr},
        {"pie\n \"a\" : 1", nullptr},
        {"gantt\n A : 2024-01-01, 3d", nullptr},
        {"journey\n section S\n  a: 3: Ich", nullptr},
        {"mindmap\n  Wurzel\n    Ast", nullptr},
        {"timeline\n  2024 : Eins", nullptr},
        {"quadrantChart\n  quadrant-1 Q\n  P: [0.3, 0.6]", nullptr},
        {"xychart\n  x-axis [a, b]\n  bar [1, 2]", nullptr},
        {"xychart-beta\n  x-axis [a, b]\n  line [1, 2]", nullptr},
        {"requirementDiagram\n  requirement r {\n  }", nullptr},
        {"gitGraph\n  commit", nullptr},
        {"C4Context\n  Person(p, \"Kunde\")", nullptr},
        {"C4Container\n  Container(c, \"App\")", nullptr},
        {"gantt\n title Eigener Titel\n A : 2024-01-01, 3d", "Eigener Titel"},
        {"pie title Eigener Titel\n \"a\" : 1", "Eigener Titel"},
        {"journey\n title Eigener Titel\n section S\n  a: 3: Ich", "Eigener Titel"},
        {"timeline\n title Eigener Titel\n  2024 : Eins", "Eigener Titel"},
        {"quadrantChart\n  title Eigener Titel\n  quadrant-1 Q", "Eigener Titel"},
        {"xychart\n  title \"Eigener Titel\"\n  x-axis [a, b]\n  bar [1, 2]", "Eigener Titel"},
        {"C4Context\n  title Eigener Titel\n  Person(p, \"Kunde\")", "Eigener Titel"},
        {"sequenceDiagram\n title Eigener Titel\n A->>B: x", "Eigener Titel"},
    };
    for (const auto& c : cases) {
        auto plain = mermaid_to_svg(c.body, th);
        // The title stands at the top level of the front matter, beside "config" and not inside
        // it.
        auto titled = mermaid_to_svg(std::string("---\ntitle: Vom Kopf\n---\n") + c.body, th);
        ASSERT_TRUE(plain.ok() && titled.ok()) << c.body;
        std::vector<std::string> texts;
        for (const auto& t : scan::texts(*titled)) texts.push_back(t.content);
        // Compares whole text contents, so a title broken over lines or merged with other text
        // would not be counted.
        auto count = [&](const char* t) { return std::count(texts.begin(), texts.end(), std::string(t)); };
        // exactly once: never both drawn here and by the kind itself
        EXPECT_EQ(count("Vom Kopf"), c.own ? 0 : 1) << c.body;
        if (c.own) {
            EXPECT_EQ(count(c.own), 1) << c.body;
        }
    }
    // above the picture: the picture grows by the title's band
    auto plain = mermaid_to_svg("graph TD\n a --> b", th);
    auto titled = mermaid_to_svg("---\ntitle: Vom Kopf\n---\ngraph TD\n a --> b", th);
    // The margin of 20 asks for a real band above the diagram, not just a few units of difference.
    EXPECT_GT(scan::height(*titled), scan::height(*plain) + 20);
    // The diagram below is a single small node, so the width can only come from the title: the
    // picture must grow sideways instead of cutting it off.
    auto wide = mermaid_to_svg("---\ntitle: Ein Titel, der viel breiter ist als das Diagramm darunter\n---\ngraph TD\n a", th);
    EXPECT_GT(scan::width(*wide), scan::width(*plain));
}

// The header decides alone; the line "x" below it is no valid content and must not change the
// message. The whole text is compared, so a line number in front of it would fail.
TEST(DiagramConfig, NewerKindNamesAreNotSupportedRatherThanUnknown) {
    for (const char* k : {"block", "block-beta", "sankey", "sankey-beta", "packet", "packet-beta", "architecture",
                          "architecture-beta", "kanban", "radar", "radar-beta", "treemap", "treemap-beta"}) {
        auto svg = mermaid_to_svg(std::string(k) + "\n  x", mermaid_default_theme());
        ASSERT_FALSE(svg.ok()) << k;
        std::string name = k;
        // Takes off the five characters of "-beta", so "sankey-beta" and "sankey" are reported
        // under the same name.
        if (name.ends_with("-beta")) name.resize(name.size() - 5);
        EXPECT_EQ(svg.error(), "Diagrammtyp „" + name + "“ wird nicht unterstützt") << k;
    }
}

// These letters take two bytes each in UTF-8, so a message that quotes the source and cuts it at a
// byte count could end in the middle of one.
TEST(DiagramConfig, ErrorTextsNeverSplitACharacter) {
    const char* sources[] = {
        "erDiagram\n  A |öü--ä{ B : x",
        "sequenceDiagram\n  " "äöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöü",
        "gantt\n  Aufgabe äöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöü",
        "ÄÖÜäöüÄÖÜäöüÄÖÜäöüÄÖÜäöüÄÖÜäöüÄÖÜäöüÄÖÜäöü",
    };
    for (const char* src : sources) {
        auto svg = mermaid_to_svg(src, mermaid_default_theme());
        ASSERT_FALSE(svg.ok()) << src;
        EXPECT_TRUE(is_valid_utf8(svg.error())) << svg.error();
        // Replacing a broken half by U+FFFD would yield valid UTF-8 and pass the check above, so
        // that character is ruled out separately.
        EXPECT_EQ(svg.error().find("\xef\xbf\xbd"), std::string::npos) << svg.error();  // no replacement character
    }
    // The limit counts characters, not bytes: of the four letters, eight bytes, three are kept and
    // the ellipsis comes on top. A text of exactly three letters is returned unchanged.
    EXPECT_EQ(excerpt("äöüß", 3), "äöü…");
    EXPECT_EQ(excerpt("äöü", 3), "äöü");
}

}  // namespace
}  // namespace qv
