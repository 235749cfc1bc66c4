/*
 * Writes the text of notes as Markdown copies into a per-user folder and later turns the list of
 * those copies into one message. write_recovery_copies adds each copy's file name to a hidden
 * record file beside the copies; take_recovery_notice reads that record, deletes it and words the
 * message. The two share nothing in memory, so they can run in different processes, as long as the
 * environment leads recovery_folder to the same place.
 */
#include "app/recovery.hpp"

#include <cstdlib>

#include "store/text.hpp"
#include "store/vault.hpp"

namespace qv {

namespace {

// Names of the files written by the last recovery, one per line; hidden and
// not ending in ".md", so it is no note of its own.
constexpr const char* kRecordName = ".zuletzt-gerettet";

}  // namespace

std::optional<std::filesystem::path> recovery_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] == '\0') return std::nullopt;
        base = std::filesystem::path(home) / ".local" / "share";
    }
    return base / "QuorvelWriter" / "Wiederhergestellt";
}

Result<std::vector<std::filesystem::path>> write_recovery_copies(const std::vector<const Note*>& notes) {
    std::vector<std::filesystem::path> written;
    if (notes.empty()) return written;
    const auto folder = recovery_folder();
    if (!folder) return Error{"Kein Ordner für wiederhergestellte Notizen"};
    if (Status made = qv::create_directories(*folder); !made) return Error{made.error()};
    std::string record;
    // Names from an earlier recovery that no notice has taken yet are kept: two recorded names and
    // one new copy make a notice about three.
    if (auto earlier = read_file(*folder / kRecordName)) record = std::move(*earlier);
    Status failed = ok_status();
    for (const Note* note : notes) {
        std::string stem = note->file_stem();
        // A stem starting with a dot would make the copy a hidden file, so the title supplies the
        // name instead.
        if (stem.empty() || stem.front() == '.') stem = file_stem_for_title(note->title());
        const Result<std::filesystem::path> target = unique_note_path(*folder, stem, "md");
        Status saved = target ? write_file_safe(*target, note->to_text()) : Status(Error{target.error()});
        // One failure does not stop the loop, so the remaining notes still get their copies. The
        // last error is the one returned, and the copies that succeeded are recorded all the same.
        if (!saved) {
            failed = saved;
            continue;
        }
        written.push_back(*target);
        record += to_valid_utf8(target->filename().native());
        record += '\n';
    }
    (void)write_file_safe(*folder / kRecordName, record);
    if (!failed) return Error{failed.error()};
    return written;
}

std::optional<std::string> take_recovery_notice() {
    const auto folder = recovery_folder();
    if (!folder) return std::nullopt;
    const std::filesystem::path record_file = *folder / kRecordName;
    auto record = read_file(record_file);
    if (!record) return std::nullopt;
    std::error_code ec;
    std::filesystem::remove(record_file, ec);
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < record->size()) {
        std::size_t nl = record->find('\n', pos);
        // A last line without a line break ends at the end of the text. For "a.md\n\nb.md" the
        // breaks at 4 and 5 give "a.md" and an empty line, which is skipped; "b.md" then runs from
        // 6 to 10.
        if (nl == std::string::npos) nl = record->size();
        if (nl > pos) names.push_back(record->substr(pos, nl - pos));
        pos = nl + 1;
    }
    if (names.empty()) return std::nullopt;
    const std::string where = to_valid_utf8(folder->native());
    if (names.size() == 1)
        return "Beim letzten Beenden nicht gespeichert: „" + names.front() + "“ liegt in " + where;
    return "Beim letzten Beenden nicht gespeichert: " + std::to_string(names.size()) + " Notizen liegen in " + where;
}

}  // namespace qv
