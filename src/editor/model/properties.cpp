/*
 * Turns a note's tags and frontmatter entries into the strings the panel shows, and field text
 * into changes of the tag list. No state is kept: the display functions build new strings, while
 * add_tag and commit_tag_edit change the vector passed in. Both put the text through normalize_tag
 * before comparing it with the list. Suggestions run from tag_suggestion_query to tag_suggestions,
 * which tests known paths with tag_suggestion_filter.
 */
#include "editor/model/properties.hpp"

#include <algorithm>

#include "store/text.hpp"

namespace qv {

std::vector<std::string> hashtags(const std::vector<std::string>& tags) {
    std::vector<std::string> out;
    out.reserve(tags.size());
    for (const std::string& t : tags) out.push_back("#" + t);
    return out;
}

std::string hashtag_line(const std::vector<std::string>& tags) {
    std::string out;
    for (const std::string& h : hashtags(tags)) {
        if (!out.empty()) out += ' ';
        out += h;
    }
    return out;
}

std::string property_value_text(const FrontmatterValue& value) {
    if (const auto* t = value.as_text()) return t->text;
    if (const auto* l = value.as_list()) {
        std::string out;
        for (std::size_t i = 0; i < l->items.size(); ++i) {
            if (i != 0) out += ", ";
            out += l->items[i];
        }
        return out;
    }
    if (const auto* r = value.as_raw()) return std::string(trim(r->text));
    // A value that is neither text, list nor raw shows as an empty string.
    return {};
}

bool tag_suggestion_filter(std::string_view path, std::string_view query, const std::vector<std::string>& note_tags) {
    if (to_lower(path).find(to_lower(query)) == std::string::npos) return false;
    return std::find(note_tags.begin(), note_tags.end(), path) == note_tags.end();
}

std::vector<std::string> tag_suggestions(const std::vector<std::string>& known, std::string_view query,
                                         const std::vector<std::string>& note_tags) {
    std::vector<std::string> out;
    for (const std::string& path : known) {
        // Tested before the filter, so the scan ends as soon as eight paths have passed.
        if (out.size() == 8) break;
        if (tag_suggestion_filter(path, query, note_tags)) out.push_back(path);
    }
    return out;
}

std::string tag_suggestion_query(std::string_view new_tag_text) { return to_lower(normalize_tag(new_tag_text)); }

bool is_tag_key(std::string_view key) {
    return !key_differs_ignore_case(key, "tags") || !key_differs_ignore_case(key, "tag");
}

std::string collapsed_summary(const std::vector<std::string>& tags, const std::vector<FrontmatterEntry>& entries) {
    std::string out = hashtag_line(tags);
    // Entries keyed "tags", "title" and "date" give 2 here and the suffix "· 2 weitere"; with a
    // "tags" entry alone the suffix is left out.
    const auto others = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
        return key_differs_ignore_case(e.key, "tags");
    }));
    if (others > 0) out += "  \u00B7 " + std::to_string(others) + " weitere";
    return out;
}

std::string new_tag_commit_text(std::string_view text) {
    std::string_view t = trim(text);
    while (!t.empty() && t.front() == ',') t.remove_prefix(1);
    while (!t.empty() && t.back() == ',') t.remove_suffix(1);
    return std::string(t);
}

bool add_tag(std::vector<std::string>& tags, std::string_view committed) {
    std::string tag = normalize_tag(committed);
    if (tag.empty() || std::find(tags.begin(), tags.end(), tag) != tags.end()) return false;
    tags.push_back(std::move(tag));
    return true;
}

void commit_tag_edit(std::vector<std::string>& tags, std::size_t index, std::string_view text) {
    if (index >= tags.size()) return;
    std::string tag = normalize_tag(text);
    bool taken = false;
    // The edited position is skipped, so committing a chip unchanged keeps it. With tags "a" and
    // "b", editing the first to "b" finds "b" at index 1 and erases index 0, which leaves a single
    // "b".
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (i != index && tags[i] == tag) taken = true;
    if (tag.empty() || taken) {
        tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        tags[index] = std::move(tag);
    }
}

std::optional<std::string> new_property_name(std::string_view text) {
    std::string_view t = trim(text);
    while (!t.empty() && t.back() == ':') t.remove_suffix(1);
    // Tested after the trimming, so "status: " gives "status", while "my key:" still holds an
    // inner space and gives none.
    if (t.empty() || t.find(' ') != std::string_view::npos) return std::nullopt;
    return std::string(t);
}

}  // namespace qv
