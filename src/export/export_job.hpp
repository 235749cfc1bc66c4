#pragma once
// An export run on a thread of its own, so that the window stays responsive.
// The job works on its own copies of the notes, taken by the thread that starts
// it; the two share only the progress counters and the result.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export/export_note.hpp"
#include "export/export_progress.hpp"
#include "store/result.hpp"

namespace qv {

struct ExportTask {
    bool epub = true;                  // else a single HTML page
    std::filesystem::path target;
    EpubMeta meta;                     // the page title is meta.title, as typed
    std::vector<ExportNote> notes;
};

class ExportJob {
public:
    // Starts the export. `after_note`, when given, is called on the job's
    // thread with the number of notes done after each one.
    explicit ExportJob(ExportTask task, std::function<void(std::size_t)> after_note = {});
    // Asks the export to stop and waits for its thread.
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    std::size_t notes_total() const { return total_; }
    std::size_t notes_done() const { return progress_.notes_done.load(std::memory_order_relaxed); }
    const std::filesystem::path& target() const { return target_; }
    bool epub() const { return epub_; }

    void cancel() { progress_.cancel.store(true, std::memory_order_relaxed); }
    bool cancel_requested() const { return progress_.cancel.load(std::memory_order_relaxed); }

    // The export's outcome once its thread is done; none while it runs.
    std::optional<Status> result() const;

private:
    const std::size_t total_;
    const std::filesystem::path target_;
    const bool epub_;
    ExportProgress progress_;
    std::optional<Status> result_;  // written by the job's thread before `finished_`
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace qv
