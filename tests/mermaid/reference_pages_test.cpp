// Every diagram example on Mermaid's syntax pages renders in both themes; the
// pictures are written into the build folder to be compared with the pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/diagram_config.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "gallery_png.hpp"
#include "reference_pages.hpp"
#include "store/text.hpp"
#include "svg_scan.hpp"

namespace qv {
namespace {

// The pages whose every example must render.
const char* const kPages[] = {
    "pie.md", "sequenceDiagram.md", "gantt.md", "userJourney.md", "mindmap.md", "timeline.md", "quadrantChart.md",
    "xyChart.md", "requirementDiagram.md", "gitgraph.md", "c4.md", "flowchart.md", "stateDiagram.md", "classDiagram.md",
    "entityRelationshipDiagram.md",
};

// The parameter is the file name of one page, so every page is reported as a test of its own.
class ReferencePage : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferencePage, EveryExampleRendersInBothThemes) {
    const auto dir = reference::folder();
    // Without the folder the test is skipped, not failed, so a plain checkout can still run the
    // suite.
    if (dir.empty()) GTEST_SKIP() << "no Mermaid reference folder beside the checkout (QV_MERMAID_REFERENCE)";
    const std::string page = GetParam();
    const auto examples = reference::examples(dir, page);
    // A page that cannot be opened also yields an empty list, so a missing or renamed page fails
    // here instead of passing with nothing checked.
    ASSERT_FALSE(examples.empty()) << page;
    const auto out = std::filesystem::path(QV_BUILD_DIR) / "mermaid-reference";
    std::filesystem::create_directories(out);
    // Drops the three characters of ".md".
    const std::string stem = page.substr(0, page.size() - 3);
    for (const auto& ex : examples) {
        for (bool dark : {false, true}) {
            auto r = render_mermaid(ex.source, dark ? gallery::dark_colors() : gallery::light_colors(), 2.0f);
            EXPECT_TRUE(r.ok()) << page << ":" << ex.line << (dark ? " (dark)" : "") << ": "
                                << (r.ok() ? "" : r.error()) << "\n" << ex.source;
            if (r.ok())
                gallery::write_png(out / (stem + "-" + std::to_string(ex.line) + (dark ? "-dark.png" : "-default.png")), *r);
        }
        // a front-matter title is drawn exactly once, whichever kind draws it, and
        // not at all where the diagram's own "title" statement takes its place
        auto config = read_diagram_config(ex.source);
        auto title = config ? config->config.get("title") : std::nullopt;
        if (!title || trim(*title).empty()) continue;
        bool own = false;
        // Looks only at the body, so the title line of the front matter itself is not taken for
        // the diagram's own statement.
        for (const auto& l : source_lines(config->body)) own = own || l.text.starts_with("title ");
        auto svg = mermaid_to_svg(ex.source, mermaid_default_theme());
        ASSERT_TRUE(svg.ok()) << page << ":" << ex.line;
        // The texts are read back from the SVG, where they stand escaped, so the title has to be
        // escaped before comparing.
        const std::string shown = xml_escape(trim(*title));
        int count = 0;
        // Each text equal to the whole title adds one; a longer text that merely contains it does
        // not count.
        for (const auto& t : scan::texts(*svg)) count += t.content == shown;
        EXPECT_EQ(count, own ? 0 : 1) << page << ":" << ex.line << " title „" << *title << "“";
    }
}

INSTANTIATE_TEST_SUITE_P(MermaidReference, ReferencePage, ::testing::ValuesIn(kPages),
                         [](const auto& info) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names, hence no ".md" and no other signs: "a-b.md" would
                             // become "a_b". Names must also stay distinct after this step.
                             std::string n = info.param;
                             n = n.substr(0, n.size() - 3);
                             for (auto& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace qv
