// Reading and writing the properties that carry meaning, and the tags of a
// note. Keys match a name when they are equal with A-Z folded to a-z.
#include <algorithm>
#include <string>

#include "store/note.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// The first match wins when a key occurs twice. The pointer leads into `entries` and is good only
// until that vector changes.
const FrontmatterEntry* find_entry(const std::vector<FrontmatterEntry>& entries, std::string_view name) {
    for (const FrontmatterEntry& e : entries)
        if (equals_ignore_ascii_case(e.key, name)) return &e;
    return nullptr;
}

bool contains(const std::vector<std::string>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Keeps the order of first appearance. Duplicates are found by exact comparison after normalizing,
// so "Work" and "work" both stay.
void add_normalized(std::vector<std::string>& out, std::string_view raw) {
    std::string tag = normalize_tag(raw);
    if (!tag.empty() && !contains(out, tag)) out.push_back(std::move(tag));
}

// Splits at `sep`, trims each piece and drops the empty ones.
std::vector<std::string> split_trimmed(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t next = text.find(sep, pos);
        const std::string_view piece = trim(text.substr(pos, next == std::string_view::npos ? text.npos : next - pos));
        if (!piece.empty()) out.emplace_back(piece);
        // The piece after the last separator is handled before returning, so "a,,b" and "a,b,"
        // both give "a" and "b".
        if (next == std::string_view::npos) return out;
        pos = next + 1;
    }
}

}  // namespace

bool key_differs_ignore_case(std::string_view key, std::string_view name) {
    return !equals_ignore_ascii_case(key, name);
}

// A list answers with its first item only. A missing key, an empty list and a Raw value all give
// nothing, while an empty Text gives an empty string.
std::optional<std::string> frontmatter_get(const std::vector<FrontmatterEntry>& entries, std::string_view name) {
    const FrontmatterEntry* e = find_entry(entries, name);
    if (!e) return std::nullopt;
    if (const auto* t = e->value.as_text()) return t->text;
    if (const auto* l = e->value.as_list(); l && !l->items.empty()) return l->items.front();
    return std::nullopt;
}

bool frontmatter_bool(const std::vector<FrontmatterEntry>& entries, std::string_view name) {
    const std::optional<std::string> v = frontmatter_get(entries, name);
    if (!v) return false;
    const std::string lower = ascii_lower(*v);
    return lower == "true" || lower == "yes" || lower == "ja";
}

// Changes the first matching entry in place, keeping its position and the spelling of its key;
// later duplicates stay as they are. A new key goes to the end.
void frontmatter_set(std::vector<FrontmatterEntry>& entries, std::string_view name, FrontmatterValue value) {
    for (FrontmatterEntry& e : entries) {
        if (equals_ignore_ascii_case(e.key, name)) {
            e.value = std::move(value);
            return;
        }
    }
    entries.push_back({std::string(name), std::move(value)});
}

// False is stored by leaving the key out, which frontmatter_bool reads as false.
void frontmatter_set_bool(std::vector<FrontmatterEntry>& entries, std::string_view name, bool flag) {
    if (flag)
        frontmatter_set(entries, name, FrontmatterValue::text("true"));
    else
        frontmatter_remove(entries, name);
}

// Drops every entry that matches, duplicates included, and keeps the order of the rest.
void frontmatter_remove(std::vector<FrontmatterEntry>& entries, std::string_view name) {
    std::vector<FrontmatterEntry> kept;
    kept.reserve(entries.size());
    for (FrontmatterEntry& e : entries)
        if (key_differs_ignore_case(e.key, name)) kept.push_back(std::move(e));
    entries = std::move(kept);
}

void frontmatter_set_tags(std::vector<FrontmatterEntry>& entries, const std::vector<std::string>& tags) {
    std::vector<std::string> normal;
    for (const std::string& t : tags) add_normalized(normal, t);
    // Note::tags reads both keys, so a "tag" entry left here would bring old tags back beside the
    // new list.
    frontmatter_remove(entries, "tag");
    for (FrontmatterEntry& e : entries) {
        if (equals_ignore_ascii_case(e.key, "tags")) {
            e.value = FrontmatterValue::list(std::move(normal));
            return;
        }
    }
    // Reached only without a "tags" key: the new one goes to the front, even when the list is
    // empty.
    entries.insert(entries.begin(), FrontmatterEntry{"tags", FrontmatterValue::list(std::move(normal))});
}

std::vector<std::string> split_tag_path(std::string_view text) { return split_trimmed(text, '/'); }

std::vector<std::string> split_list_text(std::string_view text) { return split_trimmed(text, ','); }

// " ##work/ /notes " loses its outer spaces and leading "#" signs, then splits into "work", a
// blank piece that is dropped, and "notes", giving "work/notes". Text with nothing but "#" or "/"
// gives an empty string, which add_normalized leaves out.
std::string normalize_tag(std::string_view text) {
    std::string_view t = trim(text);
    while (!t.empty() && t.front() == '#') t.remove_prefix(1);
    t = trim(t);
    std::string out;
    for (const std::string& piece : split_tag_path(t)) {
        if (!out.empty()) out += '/';
        out += piece;
    }
    return out;
}

std::vector<std::string> Note::tags() const {
    std::vector<std::string> out;
    // Both keys are read and merged, "tags" first, so its entries lead the result.
    for (const std::string_view name : {std::string_view("tags"), std::string_view("tag")}) {
        const FrontmatterEntry* e = find_entry(frontmatter, name);
        if (!e) continue;
        if (const auto* t = e->value.as_text()) {
            const std::string_view text = t->text;
            std::size_t start = 0;
            // Runs one step past the last character so that the final piece is added too. "a, b"
            // yields "a", an empty piece that is dropped, and "b". A space separates tags here,
            // whereas a list item such as "a b" stays one tag.
            for (std::size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == ',' || text[i] == ' ') {
                    add_normalized(out, text.substr(start, i - start));
                    start = i + 1;
                }
            }
        } else if (const auto* l = e->value.as_list()) {
            for (const std::string& item : l->items) add_normalized(out, item);
        }
    }
    return out;
}

bool Note::has_tag(std::string_view tag) const {
    // The slash limits the match to whole path levels: "work" is found in "work/notes" but not in
    // "workshop". `tag` is compared as given, case included, so it should already be in normalized
    // form.
    const std::string prefix = std::string(tag) + "/";
    for (const std::string& t : tags())
        if (t == tag || starts_with(t, prefix)) return true;
    return false;
}

}  // namespace qv
