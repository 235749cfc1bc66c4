#pragma once
// The left column: vault header, the two view tabs, the smart lists and the
// tag or folder tree. Every click becomes a queued action.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct App;

// One node of the folder tree.
struct FolderNode {
    std::string name;  // after the last "/"
    std::string path;  // as stored in the vault's folder list
    std::vector<FolderNode> children;
    std::size_t count = 0;  // active notes in it or below it
};

void sidebar_panel(App& app);

// The icon of a tag row from the tag's own segment.
std::string_view tag_icon(std::string_view name);

// The folder nodes whose parent is `parent`, in the order of `folders`.
std::vector<FolderNode> collect_folder_children(const App& app, const std::vector<std::string>& folders,
                                                const std::string& parent);

}  // namespace qv
