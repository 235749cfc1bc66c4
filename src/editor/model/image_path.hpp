#pragma once
// Where an image block's picture lies on disk.
#include <filesystem>
#include <optional>

#include "editor/model/blocks.hpp"

namespace qv {

// For an image block: the note folder joined with the decoded target, resolved
// lexically; none for every other block.
std::optional<std::filesystem::path> image_block_path(const std::filesystem::path& note_folder,
                                                      const EditorBlock& block);

// The picture of an image block when it lies inside the vault (`vault_root`);
// none for other blocks and for targets that lead out of the vault.
std::optional<std::filesystem::path> vault_image_path(const std::filesystem::path& note_folder,
                                                      const EditorBlock& block,
                                                      const std::filesystem::path& vault_root);

}  // namespace qv
