/*
 * Runs one export on its own thread, which the constructor starts and the destructor cancels and
 * joins; result() can be polled meanwhile.
 */
#include "export/export_job.hpp"

#include <libxml/parser.h>

#include "export/epub.hpp"
#include "export/html_export.hpp"

namespace qv {

ExportJob::ExportJob(ExportTask task, std::function<void(std::size_t)> after_note)
    : total_(task.notes.size()), target_(task.target), epub_(task.epub) {
    // The XML parser that checks SVG pictures sets itself up once, here, not
    // racing another thread.
    xmlInitParser();
    progress_.after_note = std::move(after_note);
    // Started last, because the thread reads progress_.after_note without a lock.
    thread_ = std::thread([this, task = std::move(task)] {
        Status s = task.epub ? write_epub(task.target, task.meta, task.notes, &progress_)
                             : write_html_export(task.target, task.meta.title, task.notes, &progress_);
        result_.emplace(std::move(s));
        // Pairs with the acquire load in result(): a reader that sees true also sees result_
        // complete.
        finished_.store(true, std::memory_order_release);
    });
}

ExportJob::~ExportJob() {
    cancel();
    // The thread uses members through `this`, so they must outlive it.
    if (thread_.joinable()) thread_.join();
}

std::optional<Status> ExportJob::result() const {
    if (!finished_.load(std::memory_order_acquire)) return std::nullopt;
    return result_;
}

}  // namespace qv
