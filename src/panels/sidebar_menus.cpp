/*
 * Builds the entries of the vault, trash, folder and tag menus and appends the chosen action to
 * the caller's list. A vault row shows a short name made from its path, while its hover text gives
 * the whole path and its action carries the path unchanged. Every menu function holds a spacing
 * object for its whole body, so the style change ends when the function returns.
 */
#include "panels/sidebar_menus.hpp"

#include <imgui.h>

#include "app/menu_entry.hpp"
#include "app/painted_widgets.hpp"
#include "store/text.hpp"
#include "store/vault.hpp"

namespace qv {

namespace {

// The sidebar lays its rows out without spacing; menus get the usual one.
struct MenuSpacing {
    // Push and pop are tied to the object's lifetime, so it has to be a named local: a temporary
    // would pop the style before the first entry is drawn.
    MenuSpacing() { ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f)); }
    ~MenuSpacing() { ImGui::PopStyleVar(); }
};

}  // namespace

// Walks the components and keeps the latest usable one. A trailing slash yields an empty last
// component, which is skipped, so "notes/work/" gives "work". A ".." clears the name instead of
// naming the entry: "notes/.." gives an empty name, "notes/../work" gives "work".
std::string vault_entry_name(const std::filesystem::path& path) {
    std::string name;
    for (const auto& part : path) {
        const std::string text = part.string();
        if (text.empty() || text == "." || part == path.root_name() || part == path.root_directory()) continue;
        name = text == ".." ? std::string() : text;
    }
    return to_valid_utf8(name);
}

void vault_menu(Rgba muted_text, const std::vector<std::filesystem::path>& recent_vaults,
                std::vector<Action>& actions) {
    MenuSpacing spacing;
    menu_min_width(240.0f);
    menu_caption("Vaults", muted_text);
    for (std::size_t i = 0; i < recent_vaults.size() && i < kVaultMenuEntries; ++i) {
        const std::filesystem::path& p = recent_vaults[i];
        // Two vaults can end in the same folder name, so the index keeps the ImGui IDs of their
        // rows apart.
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = menu_entry("🗄 " + vault_entry_name(p));
        hover_text(to_valid_utf8(p.string()));
        ImGui::PopID();
        if (clicked) actions.push_back(action::OpenVault{p});
    }
    ImGui::Separator();
    if (menu_entry("📂 Vault öffnen oder anlegen…")) actions.push_back(action::ChooseVaultFolder{});
    if (menu_entry("✨ Beispiel-Vault anlegen…")) actions.push_back(action::CreateSampleVault{});
    if (menu_entry("⚙ Vault-Einstellungen…")) actions.push_back(action::OpenVaultSettings{});
}

void trash_menu(std::vector<Action>& actions) {
    MenuSpacing spacing;
    if (menu_entry("Papierkorb leeren")) actions.push_back(action::EmptyTrash{});
}

// For the Explorer entry the click is asked for before the null test, so that row is drawn even
// without a vault.
void folder_context_menu(const Vault* vault, std::vector<Action>& actions, const std::string& folder) {
    MenuSpacing spacing;
    if (menu_entry("Neuer Unterordner…")) actions.push_back(action::NewFolder{folder});
    if (menu_entry("Umbenennen…")) actions.push_back(action::RenameFolder{folder});
    // The folder text never leads out of the vault: ".." and drive parts are dropped.
    if (menu_entry("Im Explorer zeigen") && vault)
        actions.push_back(action::ShowInExplorer{vault->root / sanitize_relative_path(folder)});
    if (menu_entry("Löschen (nur wenn leer)")) actions.push_back(action::DeleteEmptyFolder{folder});
}

void tag_context_menu(std::vector<Action>& actions, const std::string& tag) {
    MenuSpacing spacing;
    if (menu_entry("Tag umbenennen…")) actions.push_back(action::RenameTag{tag});
    if (menu_entry("Tag aus allen Notizen entfernen")) actions.push_back(action::RemoveTagEverywhere{tag});
}

}  // namespace qv
