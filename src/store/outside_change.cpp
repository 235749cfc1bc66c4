#include "store/outside_change.hpp"

#include <cerrno>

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

// Whether the file (stamped `now`) holds what `known` stamped; reads it only
// when the times cannot tell.
Result<bool> unchanged(const fs::path& path, const FileStamp& known, const FileStamp& now) {
    if (!same_metadata(known, now)) return false;
    if (!known.hashed()) return true;
    Result<std::string> text = read_file(path);
    if (!text) return Error{text.error()};
    return content_hash(*text) == known.content_hash;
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

Status prepare_note_write(Note& note, std::string& text, SaveReport& report, const fs::path& within) {
    const fs::path parent = note.path.parent_path();
    const bool stamped_here = note.stamp.known() && note.stamp.path_hash == path_hash(note.path);
    FileStamp there;
    if (!stamp_at(note.path, there)) {
        const int err = errno;
        if (err != ENOENT && err != ENOTDIR) return os_error(err);
        if (stamped_here) {
            report.file_gone = true;
            return os_error(err);
        }
        if (!parent.empty()) return qv::create_directories(parent, within);
        return ok_status();
    }
    // Reading a FIFO or a device would block or never end; a folder cannot be written over.
    if (!there.regular()) return os_error(there.folder() ? EISDIR : EINVAL);
    // The file the note knows, at its path or renamed along with it.
    const bool known_file = stamped_here || same_file(there, note.stamp);
    if (known_file) {
        Result<bool> same = unchanged(note.path, note.stamp, there);
        if (!same) return Error{same.error()};
        if (*same) return ok_status();
    }

    FileStamp outside_stamp;
    Result<std::string> outside = read_file(note.path, &outside_stamp);
    if (!outside) return Error{outside.error()};
    PendingEdits& pending = note.pending.get_or_emplace();
    const bool valid = is_valid_utf8(*outside);
    const std::string theirs = valid ? canonical(note, *outside) : std::string();
    if (valid && theirs == text) {
        // Already what the note holds.
    } else if (known_file && valid && pending.base && canonical(note, *pending.base) == theirs) {
        // Only the form changed (line ends, say): the note's text replaces it.
    } else {
        std::optional<std::string> merged;
        if (known_file && valid && pending.base) merged = merge_lines(canonical(note, *pending.base), text, theirs);
        if (merged) {
            const Note joined = Note::parse(note.path, *merged, note.modified, note.created, note.in_trash);
            note.frontmatter = joined.frontmatter;
            note.body = joined.body;
            text = note.to_text();
            report.merged = true;
        } else if (Status kept = keep_conflict_copy(note, *outside, report, within); !kept) {
            return kept;
        }
    }
    vouch_for_content(outside_stamp, *outside, Clock::now());
    note.stamp = outside_stamp;
    pending.base = std::move(*outside);
    return ok_status();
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
