#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/modules/desktop_module.hpp"
#include "app/modules/diagram_module.hpp"
#include "app/modules/module_loader.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Where the build puts the program and its modules.
const fs::path build_folder = QV_MODULE_BUILD_DIR;

const DiagramModule* diagrams_from(const std::vector<fs::path>& folders) {
    return static_cast<const DiagramModule*>(load_module_table(folders, kDiagramModuleFile, kDiagramModuleEntry));
}

// The program draws diagrams through the module: the same pixels as the
// renderer linked into this test, and the same German error for bad source.
TEST(Modules, TheDiagramModuleDrawsWhatTheRendererDraws) {
    TempDir empty;
    const DiagramModule* m = diagrams_from({empty.path(), build_folder});  // the first folder that has it
    ASSERT_NE(m, nullptr);
    const MermaidColors colors{{255, 255, 255, 255}, {51, 51, 51, 255}, {200, 60, 60, 255}, false};
    const char* source = "flowchart TD\n  A[Start] --> B{Größe?}\n  B -->|Ja| C[Ende]\n";
    Result<MermaidImage> via_module = m->render_mermaid(source, colors, 2.0f);
    Result<MermaidImage> linked = render_mermaid(source, colors, 2.0f);
    ASSERT_TRUE(via_module.ok()) << via_module.error();
    ASSERT_TRUE(linked.ok()) << linked.error();
    EXPECT_EQ(via_module->width, linked->width);
    EXPECT_EQ(via_module->height, linked->height);
    EXPECT_GT(via_module->width, 100u);
    EXPECT_TRUE(via_module->rgba == linked->rgba);

    Result<MermaidImage> bad = m->render_mermaid("flowchart TD\n  A --> ", colors, 1.0f);
    Result<MermaidImage> bad_linked = render_mermaid("flowchart TD\n  A --> ", colors, 1.0f);
    ASSERT_FALSE(bad.ok());
    ASSERT_FALSE(bad_linked.ok());
    EXPECT_EQ(bad.error(), bad_linked.error());
}

TEST(Modules, TheDesktopModuleHasEveryFunction) {
    const auto* m = static_cast<const DesktopModule*>(
        load_module_table({build_folder}, kDesktopModuleFile, kDesktopModuleEntry));
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->choose_folder, nullptr);
    EXPECT_NE(m->choose_files, nullptr);
    EXPECT_NE(m->save_file, nullptr);
    EXPECT_NE(m->show_in_file_manager, nullptr);
}

// A missing module, a file that is no module and a module without the entry
// asked for all give nothing (the program then shows a message in place of a
// diagram, and a dialog gives no path).
TEST(Modules, MissingBrokenOrForeignModulesGiveNothing) {
    TempDir dir;
    EXPECT_EQ(diagrams_from({dir.path()}), nullptr);
    EXPECT_EQ(diagrams_from({}), nullptr);
    std::ofstream(dir.path() / kDiagramModuleFile) << "not a shared object";
    EXPECT_EQ(diagrams_from({dir.path()}), nullptr);
    EXPECT_EQ(load_module_table({build_folder}, kDiagramModuleFile, kDesktopModuleEntry), nullptr);
}

TEST(Modules, SearchedBesideTheProgramThenInTheInstalledFolder) {
    const std::vector<fs::path> folders = module_folders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_EQ(folders[1].filename(), "quorvel");
    EXPECT_EQ(folders[1].lexically_relative(folders[0]).begin()->string(), "..");  // beside bin/, not below it
}

}  // namespace
}  // namespace qv
