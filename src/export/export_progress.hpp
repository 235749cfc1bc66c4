#pragma once
// What an export running on another thread shares with the one that started
// it: the number of notes done, and a request to stop.
#include <atomic>
#include <cstddef>
#include <string_view>

namespace qv {

struct ExportProgress {
    std::atomic<std::size_t> notes_done{0};
    std::atomic<bool> cancel{false};
};

// The error text of an export stopped by its cancel request.
inline constexpr std::string_view kExportCancelled = "Export abgebrochen";

// The error text of an export without notes.
inline constexpr std::string_view kNoNotesToExport = "Keine Notizen zum Exportieren";

}  // namespace qv
