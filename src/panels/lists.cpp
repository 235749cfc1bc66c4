/*
 * Decides which list a note belongs to, how two notes are ordered and what a list is called,
 * reading the notes directly and keeping no state between calls. `note_in_list` settles membership
 * first and searches the texts of members only, because the search lower-cases whole bodies. Its
 * query must already have gone through `prepare_query`: the search lower-cases the note's texts
 * but takes the query as it is.
 */
#include "panels/lists.hpp"

#include <algorithm>

#include "store/text.hpp"
#include "store/vault.hpp"
#include "store/timefmt.hpp"

namespace qv {

LocalDate local_date_of(TimePoint t) {
    // `tm` counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    const std::tm tm = local_tm(t);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string prepare_query(std::string_view search) { return to_lower(trim(search)); }

namespace {

// Compares whole path components, not characters: a file in `/v/Workshop` is not in `/v/Work`,
// while one in `/v/Work/a` is. Empty and "." components are skipped on both sides; the disk is not
// consulted.
bool in_folder(const std::filesystem::path& file, const std::filesystem::path& folder) {
    auto f = file.begin();
    for (auto it = folder.begin(); it != folder.end(); ++it) {
        if (it->empty() || *it == ".") continue;
        while (f != file.end() && (f->empty() || *f == ".")) ++f;
        if (f == file.end() || *f != *it) return false;
        ++f;
    }
    return true;
}

bool passes_search(const Note& note, const std::string& query) {
    if (query.empty()) return true;
    if (to_lower(note.title()).find(query) != std::string::npos) return true;
    if (to_lower(note.body).find(query) != std::string::npos) return true;
    for (const std::string& t : note.tags())
        if (to_lower(t).find(query) != std::string::npos) return true;
    return false;
}

}  // namespace

bool note_in_list(const ListSelection& selection, const Note& note, const LocalDate& today,
                  const std::filesystem::path& vault_root, const std::string& query) {
    using K = ListSelection::Kind;
    if (selection.kind == K::Trash) {
        if (!note.in_trash) return false;
        return passes_search(note, query);
    }
    // Trash wins over archived: a note with both marks shows in the trash alone.
    if (note.in_trash) return false;
    const bool archived = frontmatter_bool(note.frontmatter, "archived");
    if (selection.kind == K::Archive) {
        if (!archived) return false;
        return passes_search(note, query);
    }
    if (archived) return false;
    bool member = false;
    switch (selection.kind) {
        case K::AllNotes: member = true; break;
        case K::Untagged: member = note.tags().empty(); break;
        case K::OpenTasks: member = note.has_open_task(); break;
        case K::Today: member = local_date_of(note.modified) == today; break;
        case K::Pinned: member = frontmatter_bool(note.frontmatter, "pinned"); break;
        case K::Tag: member = note.has_tag(selection.text); break;
        case K::Folder: member = in_folder(note.path, vault_root / sanitize_relative_path(selection.text)); break;
        // Trash and Archive have returned above; a kind without a case has no members.
        default: break;
    }
    return member && passes_search(note, query);
}

// Pinned notes come first in every order. An unknown `sort_by` means latest modified first. Equal
// notes give false both ways, as a sort needs.
bool compare_notes(const std::string& sort_by, const std::vector<Note>& notes, std::size_t a, std::size_t b) {
    const Note& x = notes[a];
    const Note& y = notes[b];
    const bool px = frontmatter_bool(x.frontmatter, "pinned");
    const bool py = frontmatter_bool(y.frontmatter, "pinned");
    if (px != py) return px;
    if (sort_by == "created") return x.created > y.created;
    if (sort_by == "title") return to_lower(x.title()) < to_lower(y.title());
    return x.modified > y.modified;
}

std::string list_title(const ListSelection& selection) {
    using K = ListSelection::Kind;
    // The part after the last slash: "a/b" gives "b", and "a" stays "a".
    const auto last = [](const std::string& s) {
        const auto slash = s.rfind('/');
        return slash == std::string::npos ? s : s.substr(slash + 1);
    };
    switch (selection.kind) {
        case K::AllNotes: return "Notizen";
        case K::Untagged: return "Ohne Tags";
        case K::OpenTasks: return "Aufgaben";
        case K::Today: return "Heute";
        case K::Pinned: return "Angeheftet";
        case K::Archive: return "Archiv";
        case K::Trash: return "Papierkorb";
        case K::Tag: return "#" + last(selection.text);
        case K::Folder: return last(selection.text);
    }
    return {};
}

// The pointers refer into `notes` and dangle once that vector reallocates or is destroyed.
std::vector<const Note*> active_notes(const std::vector<Note>& notes) {
    std::vector<const Note*> out;
    for (const Note& n : notes)
        if (!n.in_trash && !frontmatter_bool(n.frontmatter, "archived")) out.push_back(&n);
    return out;
}

}  // namespace qv
