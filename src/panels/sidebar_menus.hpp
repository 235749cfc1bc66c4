#pragma once
// The sidebar's menus: the vault menu under the vault name, the context menu
// of "Papierkorb", and those of folder and tag rows. Each entry only queues its
// action; the menu closes with the click.
#include <filesystem>
#include <string>
#include <vector>

#include "app/actions.hpp"
#include "editor/model/layout_job.hpp"

namespace qv {

struct Vault;

// The recent vaults that the vault menu lists: the first eight, in order.
inline constexpr std::size_t kVaultMenuEntries = 8;

void vault_menu(Rgba muted_text, const std::vector<std::filesystem::path>& recent_vaults,
                std::vector<Action>& actions);
void trash_menu(std::vector<Action>& actions);
// `vault` may be null: then "Im Explorer zeigen" queues nothing.
void folder_context_menu(const Vault* vault, std::vector<Action>& actions, const std::string& folder);
void tag_context_menu(std::vector<Action>& actions, const std::string& tag);

// The name a recent vault is listed under: its last path component, empty
// when the path has none (a root).
std::string vault_entry_name(const std::filesystem::path& path);

}  // namespace qv
