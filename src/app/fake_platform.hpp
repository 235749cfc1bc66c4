#pragma once
// Scripted platform services for headless runs: dialogs answer from queues
// (an empty queue answers "cancelled"), the clipboard holds what the test put
// there, and every call is recorded.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/platform_services.hpp"

namespace qv {

struct FakePlatform {
    struct DialogCall {
        std::string kind;  // "folder", "files" or "save"
        std::string title;
        std::string file_name;  // save dialogs only
        FileFilter filter;
    };

    std::deque<std::optional<std::filesystem::path>> folder_answers;
    std::deque<std::vector<std::filesystem::path>> files_answers;
    std::deque<std::optional<std::filesystem::path>> save_answers;
    std::optional<RgbaImage> clipboard;

    std::vector<DialogCall> dialogs;
    // Run while a dialog is up, before it answers: the time a user takes.
    std::function<void()> while_open;
    std::vector<std::filesystem::path> shown_in_file_manager;
    int clipboard_reads = 0;

    // The services call back into this record, which must outlive them.
    PlatformServices services() {
        PlatformServices s;
        s.choose_folder = [this](const std::string& title) {
            dialogs.push_back({"folder", title, {}, {}});
            if (while_open) while_open();
            return pop(folder_answers, std::optional<std::filesystem::path>{});
        };
        s.choose_files = [this](const std::string& title, const FileFilter& filter) {
            dialogs.push_back({"files", title, {}, filter});
            if (while_open) while_open();
            return pop(files_answers, std::vector<std::filesystem::path>{});
        };
        s.save_file = [this](const std::string& title, const std::string& file_name, const FileFilter& filter) {
            dialogs.push_back({"save", title, file_name, filter});
            if (while_open) while_open();
            return pop(save_answers, std::optional<std::filesystem::path>{});
        };
        s.clipboard_image = [this]() {
            ++clipboard_reads;
            return clipboard;
        };
        s.show_in_file_manager = [this](const std::filesystem::path& p) { shown_in_file_manager.push_back(p); };
        return s;
    }

private:
    template <class T>
    static T pop(std::deque<T>& q, T fallback) {
        if (q.empty()) return fallback;
        T v = std::move(q.front());
        q.pop_front();
        return v;
    }
};

}  // namespace qv
