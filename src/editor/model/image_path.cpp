/*
 * Turns an image block's link target into a path on disk and, in the stricter variant, drops the
 * result when it lies outside the vault folder.
 */
#include "editor/model/image_path.hpp"

#include "store/links.hpp"
#include "store/vault.hpp"

namespace qv {

std::optional<std::filesystem::path> image_block_path(const std::filesystem::path& note_folder,
                                                      const EditorBlock& block) {
    const auto* image = std::get_if<EditorBlock::Image>(&block.kind);
    if (!image) return std::nullopt;
    return normalize_path(note_folder / std::filesystem::path(percent_decode_link(image->target)));
}

std::optional<std::filesystem::path> vault_image_path(const std::filesystem::path& note_folder,
                                                      const EditorBlock& block,
                                                      const std::filesystem::path& vault_root) {
    auto path = image_block_path(note_folder, block);
    if (!path || vault_root.empty()) return std::nullopt;
    // Both sides are normalized first, so a target such as "../../x.png" is judged by where it
    // ends up, not by its spelling.
    if (!path_within(*path, normalize_path(vault_root))) return std::nullopt;
    return path;
}

}  // namespace qv
