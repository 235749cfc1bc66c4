// The tag tree and the list of all tag paths of a vault, and the operations
// that change tags across it.
#include <algorithm>
#include <map>
#include <set>

#include "store/outside_change.hpp"
#include "store/text.hpp"
#include "store/vault.hpp"

namespace qv {

namespace {

// Archived notes drop out of the counts in tag_tree through this test, while all_tag_paths checks
// in_trash alone, so a tag used just by archived notes is still in that list.
bool is_active(const Note& n) { return !n.in_trash && !frontmatter_bool(n.frontmatter, "archived"); }

// The byte after the parent must be '/', so "work/a" is below "work" but "workshop" is not. The
// size test comes first because it keeps tag[parent.size()] in range.
bool is_at_or_below(std::string_view tag, std::string_view parent) {
    return tag == parent || (tag.size() > parent.size() && starts_with(tag, parent) && tag[parent.size()] == '/');
}

// One level of segments, each distinct segment once, in byte order.
struct SegmentMap {
    std::map<std::string, SegmentMap> children;
};

// Gives at least one segment: an empty tag yields one empty string, and "a//b" yields "a", "" and
// "b".
std::vector<std::string> segments_of(std::string_view tag) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t slash = tag.find('/', pos);
        out.emplace_back(tag.substr(pos, slash == std::string_view::npos ? tag.npos : slash - pos));
        if (slash == std::string_view::npos) return out;
        pos = slash + 1;
    }
}

// Declared ahead because it and build_tag_level call each other, one step per level of the tree.
TagNode make_tag_node(const std::string& segment, const SegmentMap& level, const std::string& parent_path,
                      const std::map<std::string, std::size_t>& counts);

std::vector<TagNode> build_tag_level(const SegmentMap& level, const std::string& parent_path,
                                     const std::map<std::string, std::size_t>& counts) {
    std::vector<TagNode> nodes;
    nodes.reserve(level.children.size());
    for (const auto& [segment, sub] : level.children) nodes.push_back(make_tag_node(segment, sub, parent_path, counts));
    // The map hands the names over in byte order, and a stable sort keeps that order for names
    // that differ just in case: "Work" stays before "work" on each build.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const TagNode& a, const TagNode& b) { return less_ignore_case(a.name, b.name); });
    return nodes;
}

TagNode make_tag_node(const std::string& segment, const SegmentMap& level, const std::string& parent_path,
                      const std::map<std::string, std::size_t>& counts) {
    TagNode node;
    node.name = segment;
    node.path = parent_path.empty() ? segment : parent_path + "/" + segment;
    // The path is joined here the same way as in tag_tree; the two must agree, as the count is
    // found by this exact text.
    auto it = counts.find(node.path);
    node.count = it == counts.end() ? 0 : it->second;
    node.children = build_tag_level(level, node.path, counts);
    return node;
}

}  // namespace

std::vector<TagNode> Vault::tag_tree() const {
    // A node's count is the number of active notes that have its path or a tag
    // below it, which is the number of notes among whose tags' ancestor paths
    // (the tags themselves included) it stands; each note counts once per path.
    SegmentMap top;
    std::map<std::string, std::size_t> counts;
    for (const Note& n : notes) {
        if (!is_active(n)) continue;
        // A set per note, so that tags "a/b" and "a/c" on one note add 1 to "a", not 2, besides 1
        // to each of themselves.
        std::set<std::string> paths;
        for (const std::string& tag : n.tags()) {
            SegmentMap* level = &top;
            std::string path;
            for (const std::string& seg : segments_of(tag)) {
                // Creates the level when it is new and steps into it; the next tag starts again
                // from the top.
                level = &level->children[seg];
                if (!path.empty()) path += '/';
                path += seg;
                paths.insert(path);
            }
        }
        for (const std::string& p : paths) ++counts[p];
    }
    return build_tag_level(top, "", counts);
}

std::vector<std::string> Vault::all_tag_paths() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const Note& n : notes) {
        if (n.in_trash) continue;
        for (const std::string& tag : n.tags()) {
            std::string path;
            for (const std::string& seg : segments_of(tag)) {
                if (!path.empty()) path += '/';
                path += seg;
                // Parents enter before their children, and a path seen earlier, from this note or
                // another, is skipped.
                if (seen.insert(path).second) out.push_back(path);
            }
        }
    }
    // Paths equal but for case keep the order in which the notes first brought them.
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return less_ignore_case(a, b); });
    return out;
}

// Gives the tag's new text, or nullopt when it is to be dropped. `affected` is set but not cleared
// here, so a caller can gather it over all tags of a note. With "a" renamed to "b", "a/x" becomes
// "b/x"; with an empty new tag, "a" goes and "a/x" becomes "x".
std::optional<std::string> rename_tag_in_list(const std::string& tag, std::string_view old_tag,
                                              std::string_view new_tag, bool& affected) {
    if (old_tag.empty() || !is_at_or_below(tag, old_tag)) return tag;
    affected = true;
    // At or below with equal length means the tag is the old tag itself.
    if (tag.size() == old_tag.size()) {
        if (new_tag.empty()) return std::nullopt;
        return std::string(new_tag);
    }
    // The 1 skips the slash: for "work/a/b" and old tag "work/a", the rest starts at 7 and is "b".
    const std::string rest = tag.substr(old_tag.size() + 1);
    if (new_tag.empty()) return rest;
    return std::string(new_tag) + "/" + rest;
}

// Goes over every note, trashed and archived ones too. An empty old tag after normalizing changes
// nothing, while an empty new one takes the old tag out and lifts what is below it.
NoteChanges Vault::rename_tag(std::string_view old_tag, std::string_view new_tag) {
    const std::string from = normalize_tag(old_tag);
    const std::string to = normalize_tag(new_tag);
    NoteChanges changed;
    if (from.empty()) return changed;
    for (Note& n : notes) {
        bool affected = false;
        std::vector<std::string> result;
        for (const std::string& tag : n.tags())
            if (auto renamed = rename_tag_in_list(tag, from, to, affected)) result.push_back(std::move(*renamed));
        if (!affected) continue;
        keep_current_text_as_base(n);  // an outside change not yet seen is merged
        frontmatter_set_tags(n.frontmatter, result);
        n.dirty = true;  // a failed save is retried by the autosave
        // A failure is recorded and the loop goes on, so one unwritable file does not keep the
        // other notes from being renamed; `total` counts the failed ones as well.
        if (Status saved = save_for_changes(n, root, changed); !saved) changed.failed.push_back({n.path, saved.error()});
        ++changed.total;
    }
    return changed;
}

// The conflict copy is taken from the report whether or not the save succeeded, so it is listed
// either way.
Status save_for_changes(Note& note, const fs::path& root, NoteChanges& changes) {
    SaveReport report;
    Status saved = note.save(root, &report);
    if (report.conflict_copy) changes.conflict_copies.push_back(std::move(*report.conflict_copy));
    return saved;
}

std::string note_changes_text(const NoteChanges& changes, const fs::path& root) {
    if (changes.failed.empty()) return std::to_string(changes.total) + " Notizen";
    std::string out = std::to_string(changes.written()) + " von " + std::to_string(changes.total) +
                      " Notizen; nicht gespeichert: ";
    for (std::size_t i = 0; i < changes.failed.size(); ++i) {
        if (i) out += ", ";
        // A path outside the root has no relative form and is shown whole, made valid UTF-8 for
        // display.
        const auto rest = relative_within(changes.failed[i].path, root);
        out += rest ? path_to_slash_string(*rest) : to_valid_utf8(changes.failed[i].path.native());
        out += " (" + changes.failed[i].error + ")";
    }
    return out;
}

// Drops the tag together with all below it: removing "a" also removes "a/x". Renaming to an empty
// tag differs, as it keeps "x".
std::vector<std::string> remove_tag_from_list(const std::vector<std::string>& tags, std::string_view tag) {
    std::vector<std::string> out;
    for (const std::string& t : tags)
        if (!is_at_or_below(t, tag)) out.push_back(t);
    return out;
}

// Replaces the note's whole tag list. The index is not checked and must be current:
// settle_changed_files can reorder `notes`, after which an older index may mean another note.
void Vault::set_note_tags(std::size_t index, const std::vector<std::string>& tags) {
    Note& n = notes[index];
    frontmatter_set_tags(n.frontmatter, tags);
    n.dirty = true;  // a failed save is retried by the autosave
    (void)n.save(root);
}

}  // namespace qv
