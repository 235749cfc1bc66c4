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
    EXPECT_EQ(v.get("title"), "Ein Titel");
    EXPECT_EQ(v.get("displayMode"), "compact");
    EXPECT_EQ(v.get("config.gantt.useWidth"), "400");
    EXPECT_FALSE(v.get("config.theme").has_value() && *v.get("config.theme") == "forest");
    ASSERT_TRUE(v.get("config.themeCSS").has_value());
    EXPECT_NE(v.get("config.themeCSS")->find("#item36"), std::string_view::npos);
    EXPECT_EQ(v.get("config.theme"), "neutral");
    EXPECT_EQ(v.get("config.themeVariables.primaryColor"), "#ff0000");
    EXPECT_EQ(v.get("config.themeVariables.lineColor"), "#00ff00");
    // blanked out, line numbers kept: the header is on line 18
    auto lines = source_lines(c->body);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "gantt");
    EXPECT_EQ(lines[0].number, 19);
}

TEST(DiagramConfig, ThemeSettingsReachThePictureAndBadColoursDoNot) {
    auto forest = mermaid_to_svg("%%{init: {'theme': 'forest'}}%%\ngraph TD\n  a --> b", mermaid_default_theme());
    ASSERT_TRUE(forest.ok()) << forest.error();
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
    EXPECT_EQ(vars->find("url("), std::string::npos);
    // keys the pages use that change nothing here are accepted
    for (const char* src : {"---\nconfig:\n  look: handDrawn\n  layout: elk\n  htmlLabels: false\n---\ngraph TD\n a-->b",
                            "---\nconfig:\n  flowchart:\n    curve: stepBefore\n---\ngraph LR\n a-->b"}) {
        auto r = render_mermaid(src, {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, false}, 1);
        EXPECT_TRUE(r.ok()) << src << " → " << r.error();
    }
}

TEST(DiagramConfig, FrontMatterTitleIsDrawnAboveEveryKind) {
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
        {"gantt\n title Eigener Titel\n A : 2024-01-01, 3d", "Eigener Titel"},
        {"pie title Eigener Titel\n \"a\" : 1", "Eigener Titel"},
    };
    for (const auto& c : cases) {
        auto plain = mermaid_to_svg(c.body, th);
        auto titled = mermaid_to_svg(std::string("---\ntitle: Vom Kopf\n---\n") + c.body, th);
        ASSERT_TRUE(plain.ok() && titled.ok()) << c.body;
        std::vector<std::string> texts;
        for (const auto& t : scan::texts(*titled)) texts.push_back(t.content);
        bool head = std::find(texts.begin(), texts.end(), "Vom Kopf") != texts.end();
        if (c.own) {
            EXPECT_FALSE(head) << c.body;
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.own), texts.end()) << c.body;
        } else {
            EXPECT_TRUE(head) << c.body;
        }
    }
    // above the picture: the picture grows by the title's band
    auto plain = mermaid_to_svg("graph TD\n a --> b", th);
    auto titled = mermaid_to_svg("---\ntitle: Vom Kopf\n---\ngraph TD\n a --> b", th);
    EXPECT_GT(scan::height(*titled), scan::height(*plain) + 20);
    auto wide = mermaid_to_svg("---\ntitle: Ein Titel, der viel breiter ist als das Diagramm darunter\n---\ngraph TD\n a", th);
    EXPECT_GT(scan::width(*wide), scan::width(*plain));
}

TEST(DiagramConfig, NewerKindNamesAreNotSupportedRatherThanUnknown) {
    for (const char* k : {"block", "block-beta", "sankey", "sankey-beta", "packet", "packet-beta", "architecture",
                          "architecture-beta", "kanban", "radar", "radar-beta", "treemap", "treemap-beta"}) {
        auto svg = mermaid_to_svg(std::string(k) + "\n  x", mermaid_default_theme());
        ASSERT_FALSE(svg.ok()) << k;
        std::string name = k;
        if (name.ends_with("-beta")) name.resize(name.size() - 5);
        EXPECT_EQ(svg.error(), "Diagrammtyp „" + name + "“ wird nicht unterstützt") << k;
    }
}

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
        EXPECT_EQ(svg.error().find("\xef\xbf\xbd"), std::string::npos) << svg.error();  // no replacement character
    }
    EXPECT_EQ(excerpt("äöüß", 3), "äöü…");
    EXPECT_EQ(excerpt("äöü", 3), "äöü");
}

}  // namespace
}  // namespace qv
