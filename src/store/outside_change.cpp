#include "store/outside_change.hpp"

#include <cerrno>

#include "store/checked_write.hpp"
#include "store/merge.hpp"
#include "store/text.hpp"
#include "store/timefmt.hpp"
#include "store/vault.hpp"

namespace qv {

namespace {

// The text as this app writes it, so that three texts compare line by line
// without differences of form (byte-order mark, line ends, frontmatter layout).
std::string canonical(const Note& like, std::string_view text) {
    return Note::parse(like.path, text, like.modified, like.created, like.in_trash).to_text();
}

Status keep_conflict_copy(const Note& note, std::string_view outside, SaveReport& report, const fs::path& within) {
    const fs::path folder = note.path.parent_path();
    const std::string stem = conflict_copy_stem(note.file_stem(), format_local(Clock::now(), "%Y-%m-%d %H-%M"));
    const Result<fs::path> copy = unique_note_path(folder, stem, "md");
    if (!copy) return Error{copy.error()};
    if (Status written = write_file_safe(*copy, outside, within); !written) return written;
    report.conflict_copy = *copy;
    return ok_status();
}

}  // namespace

std::string conflict_copy_stem(std::string_view note_stem, std::string_view when) {
    std::string stem = note_stem.empty() ? std::string("Unbenannt") : std::string(note_stem);
    // Room for the suffix within the system's 255 bytes of a name.
    constexpr std::size_t kMaxStem = 200;
    if (stem.size() > kMaxStem) {
        std::size_t cut = kMaxStem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem + " (Konflikt " + std::string(when) + ")";
}

Status write_note_file(Note& note, std::string& text, SaveReport& report, const fs::path& within,
                       FileStamp& written) {
    const bool stamped_here = note.stamp.known() && note.stamp.path_hash == path_hash(note.path);
    const WriteCheck check = [&](const OpenedFile& file, std::string& data) -> Status {
        if (!file.exists()) {
            // Made anew for a note new to its path; for the file it read or
            // wrote here, only a scan tells where it went.
            if (!stamped_here) return ok_status();
            report.file_gone = true;
            return os_error(ENOENT);
        }
        // The file the note knows, at its path or renamed along with it.
        const bool known_file = stamped_here || same_file(file.stamp, note.stamp);
        const bool same_times = known_file && same_metadata(note.stamp, file.stamp);
        if (same_times && !note.stamp.hashed()) return ok_status();
        Result<std::string> outside = file.read();
        if (!outside) return Error{outside.error()};
        // The times cannot tell for a file changed moments before it was
        // stamped: its contents do.
        if (same_times && content_hash(*outside) == note.stamp.content_hash) return ok_status();

        PendingEdits& pending = note.pending.get_or_emplace();
        const bool valid = is_valid_utf8(*outside);
        const std::string theirs = valid ? canonical(note, *outside) : std::string();
        if (valid && theirs == data) {
            // Already what the note holds.
        } else if (known_file && valid && pending.base && canonical(note, *pending.base) == theirs) {
            // Only the form changed (line ends, say): the note's text replaces it.
        } else {
            std::optional<std::string> merged;
            if (known_file && valid && pending.base) merged = merge_lines(canonical(note, *pending.base), data, theirs);
            if (merged) {
                const Note joined = Note::parse(note.path, *merged, note.modified, note.created, note.in_trash);
                note.frontmatter = joined.frontmatter;
                note.body = joined.body;
                data = note.to_text();
                report.merged = true;
            } else if (Status kept = keep_conflict_copy(note, *outside, report, within); !kept) {
                return kept;
            }
        }
        FileStamp outside_stamp = file.stamp;
        vouch_for_content(outside_stamp, *outside, Clock::now());
        note.stamp = outside_stamp;
        pending.base = std::move(*outside);
        return ok_status();
    };
    return write_file_checked(note.path, text, within, check, written);
}

void note_save_failed(Note& note, std::string error) {
    note.pending.get_or_emplace().save_error = std::move(error);
}

void keep_current_text_as_base(Note& note) {
    if (note.dirty || note.pending) return;
    note.pending.emplace().base = note.to_text();
}

void keep_merge_base(Note& note) {
    if (!note.dirty || note.pending) return;
    PendingEdits& pending = note.pending.emplace();
    FileStamp there;
    if (note.stamp.known() && note.stamp.path_hash == path_hash(note.path) && stamp_at(note.path, there) &&
        same_metadata(note.stamp, there) && there.regular()) {
        if (Result<std::string> text = read_file(note.path, &there)) {
            const bool same = same_metadata(note.stamp, there) &&
                              (!note.stamp.hashed() || content_hash(*text) == note.stamp.content_hash);
            if (same) pending.base = std::move(*text);
        }
    }
}

}  // namespace qv
