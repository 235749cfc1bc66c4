#pragma once
// What an export running on another thread shares with the one that started
// it: the number of notes done, and a request to stop.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>

namespace qv {

struct ExportProgress {
    std::atomic<std::size_t> notes_done{0};
    std::atomic<bool> cancel{false};
    // Called by the exporting thread after each note with the number done.
    std::function<void(std::size_t)> after_note;

    void note_done(std::size_t count) {
        notes_done.store(count, std::memory_order_relaxed);
        if (after_note) after_note(count);
    }
    bool cancelled() const { return cancel.load(std::memory_order_relaxed); }
};

// The error text of an export stopped by its cancel request.
inline constexpr std::string_view kExportCancelled = "Export abgebrochen";

// The error text of an export without notes.
inline constexpr std::string_view kNoNotesToExport = "Keine Notizen zum Exportieren";

}  // namespace qv
