// Every diagram example on Mermaid's syntax pages renders in both themes; the
// pictures are written into the build folder to be compared with the pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/mermaid/mermaid.hpp"
#include "gallery_png.hpp"
#include "reference_pages.hpp"

namespace qv {
namespace {

// The pages whose every example must render.
const char* const kPages[] = {
    "pie.md", "sequenceDiagram.md", "gantt.md", "userJourney.md", "mindmap.md", "timeline.md", "quadrantChart.md",
    "xyChart.md", "requirementDiagram.md", "gitgraph.md", "c4.md", "flowchart.md", "stateDiagram.md", "classDiagram.md",
    "entityRelationshipDiagram.md",
};

class ReferencePage : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferencePage, EveryExampleRendersInBothThemes) {
    const auto dir = reference::folder();
    if (dir.empty()) GTEST_SKIP() << "no Mermaid reference folder beside the checkout (QV_MERMAID_REFERENCE)";
    const std::string page = GetParam();
    const auto examples = reference::examples(dir, page);
    ASSERT_FALSE(examples.empty()) << page;
    const auto out = std::filesystem::path(QV_BUILD_DIR) / "mermaid-reference";
    std::filesystem::create_directories(out);
    const std::string stem = page.substr(0, page.size() - 3);
    for (const auto& ex : examples) {
        for (bool dark : {false, true}) {
            auto r = render_mermaid(ex.source, dark ? gallery::dark_colors() : gallery::light_colors(), 2.0f);
            EXPECT_TRUE(r.ok()) << page << ":" << ex.line << (dark ? " (dark)" : "") << ": "
                                << (r.ok() ? "" : r.error()) << "\n" << ex.source;
            if (r.ok())
                gallery::write_png(out / (stem + "-" + std::to_string(ex.line) + (dark ? "-dark.png" : "-default.png")), *r);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MermaidReference, ReferencePage, ::testing::ValuesIn(kPages),
                         [](const auto& info) {
                             std::string n = info.param;
                             n = n.substr(0, n.size() - 3);
                             for (auto& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace qv
