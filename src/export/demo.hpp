#pragma once
// The sample vault: a fixed set of notes in several folders, four drawn pictures
// and the vault's settings, written into a folder without touching what is there.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/result.hpp"

namespace qv {

struct SampleNote {
    std::string_view folder;
    std::string_view name;     // file stem
    std::string_view content;  // the whole file text
    std::uint64_t hours_ago;   // modification time, in hours before now
};

struct SampleImage {
    std::string_view file_name;
    std::vector<std::uint8_t> (*draw)(std::uint32_t width, std::uint32_t height);
    std::uint32_t width;
    std::uint32_t height;
};

const std::vector<SampleNote>& sample_notes();
const std::vector<SampleImage>& sample_images();
// "Mermaid-Beispiele.md" in "Notizen", dated 30 hours back.
std::string mermaid_help_note();
inline constexpr std::uint64_t kMermaidHelpSecondsAgo = 108000;

// Writes every missing file of the sample vault into `target` (created when
// missing). Existing files keep their content and time. Returns the first error
// that ended the run; pictures that cannot be written and times that cannot be
// set are skipped.
Status create_sample_vault(const std::filesystem::path& target);

}  // namespace qv
