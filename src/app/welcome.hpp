#pragma once
// The welcome screen shown without a vault.
#include <filesystem>
#include <vector>

namespace qv {

struct App;

void welcome_panel(App& app);
// The recent vaults that get a link: of the first six entries, those whose folder exists.
std::vector<std::filesystem::path> shown_recent_vaults(const std::vector<std::filesystem::path>& recent);

}  // namespace qv
