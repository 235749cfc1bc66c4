// The note file: byte-order mark and line ends, the frontmatter block, and
// moving a note between disk and memory.
#include <cerrno>
#include <string>

#include "store/note.hpp"
#include "store/outside_change.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct SplitText {
    std::optional<std::string_view> frontmatter;  // none: the text has no block
    std::string_view body;
};

// A block opens with "---\n" at the very start and closes at the first later
// line that is exactly "---" or "..."; without a closing line there is none.
SplitText split_frontmatter(std::string_view text) {
    if (!starts_with(text, "---\n")) return {std::nullopt, text};
    std::size_t pos = 4;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        const std::string_view line = text.substr(pos, end - pos);
        if (line == "---" || line == "...") {
            const std::string_view fm = text.substr(4, pos - 4);
            const std::string_view body = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
            return {fm, body};
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return {std::nullopt, text};
}

std::string crlf_to_lf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t cr = text.find("\r\n", pos);
        if (cr == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, cr - pos));
        out += '\n';
        pos = cr + 2;
    }
}

}  // namespace

Note Note::parse(const fs::path& path, std::string_view text, TimePoint modified, TimePoint created,
                 bool in_trash) {
    if (starts_with(text, kBom)) text.remove_prefix(kBom.size());
    std::string normalized;
    if (text.find("\r\n") != std::string_view::npos) {
        normalized = crlf_to_lf(text);
        text = normalized;
    }
    const SplitText parts = split_frontmatter(text);

    Note note;
    note.path = path;
    if (parts.frontmatter) note.frontmatter = parse_frontmatter(*parts.frontmatter);
    note.body = std::string(parts.body);
    note.modified = modified;
    note.created = created;
    note.in_trash = in_trash;
    return note;
}

Result<Note> Note::load(const fs::path& path, bool in_trash) {
    FileStamp stamp;
    Result<FileContent> file = read_file_with_times(path, &stamp);
    if (!file) return Error{file.error()};
    if (!is_valid_utf8(file->text)) return os_error(EILSEQ);
    vouch_for_content(stamp, file->text, Clock::now());
    Note note = parse(path, file->text, file->times.modified, file->times.created, in_trash);
    note.stamp = stamp;
    return note;
}

std::string Note::to_text() const {
    std::string out;
    if (!frontmatter.empty()) {
        const std::string fm = write_frontmatter(frontmatter);
        out.reserve(fm.size() + body.size() + 8);
        out += "---\n";
        out += fm;
        out += "---\n";
    } else if (split_frontmatter(body).frontmatter || starts_with(body, kBom)) {
        // Written bare, this body would read back with a frontmatter block it
        // never had (or lose its leading byte-order mark): an empty block
        // before it keeps it as it is.
        out.reserve(body.size() + 8);
        out += "---\n---\n";
    }
    out += body;
    // Reading turns every "\r\n" into "\n", so a "\r\n" that the text holds
    // (read from "\r\r\n") is written "\r\r\n" to read back the same.
    if (out.find("\r\n") != std::string::npos) return replace_all(out, "\r\n", "\r\r\n");
    return out;
}

Status Note::save(const fs::path& within, SaveReport* report) {
    SaveReport own;
    SaveReport& met = report ? *report : own;
    std::string text = to_text();
    FileStamp written;
    if (Status saved = write_note_file(*this, text, met, within, written); !saved) {
        // A file gone is no error to show: the scan that follows tells where it went.
        if (!met.file_gone) note_save_failed(*this, saved.error());
        return saved;
    }
    // The stamp and the time are the written file's own, as its descriptor
    // gave them after the write, never what a later look at the path finds.
    stamp = written;
    if (stamp.known()) vouch_for_content(stamp, text, Clock::now());
    modified = stamp.known() ? time_of_ns(stamp.modified_ns) : Clock::now();
    dirty = false;
    last_edit.reset();
    pending.reset();
    return ok_status();
}

}  // namespace qv
