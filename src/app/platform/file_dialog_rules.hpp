#pragma once
// The parts of the native file dialogs that need no toolkit: file-type
// patterns and the extension a saved file must carry.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A glob that matches "*.ext" in any ASCII letter case, e.g. "png" gives
// "*.[pP][nN][gG]" (the toolkit's patterns are case-sensitive).
std::string extension_pattern(std::string_view extension);

// The chosen save path, with the first of `extensions` appended when its
// extension is none of them (in any letter case). A trailing dot is dropped
// before the extension is added; no extensions leaves the path as it is.
std::filesystem::path with_required_extension(const std::filesystem::path& chosen,
                                              const std::vector<std::string>& extensions);

}  // namespace qv
