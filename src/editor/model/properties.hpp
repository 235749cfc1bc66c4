#pragma once
// What the properties panel computes from a note's frontmatter, free of the GUI:
// the "#" forms of tags, the text of a value field, the tag suggestions, the
// collapsed header's summary and the rules for what the panel's fields commit.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/note.hpp"

namespace qv {

// Each tag with "#" put before it.
std::vector<std::string> hashtags(const std::vector<std::string>& tags);
// The tags' hashtags joined by single spaces.
std::string hashtag_line(const std::vector<std::string>& tags);

// The text a property's value field shows: a text unchanged, a list joined with
// ", ", a raw value with white space removed at both ends.
std::string property_value_text(const FrontmatterValue& value);

// A known tag path is offered when, lower-cased, it contains the (lower-cased)
// query and the note does not carry it yet (exact comparison).
bool tag_suggestion_filter(std::string_view path, std::string_view query, const std::vector<std::string>& note_tags);
// At most 8 known paths, in the given order, that pass the filter.
std::vector<std::string> tag_suggestions(const std::vector<std::string>& known, std::string_view query,
                                         const std::vector<std::string>& note_tags);
// The query of the suggestions for the new-tag field's text: its normal form, lower-cased.
std::string tag_suggestion_query(std::string_view new_tag_text);

// Entries keyed "tags" or "tag" (ASCII case ignored) are shown as chips, not rows.
bool is_tag_key(std::string_view key);

// The collapsed header's summary: the hashtags joined by spaces, then
// "  · N weitere" when N entries are keyed other than "tags".
std::string collapsed_summary(const std::vector<std::string>& tags, const std::vector<FrontmatterEntry>& entries);

// The new-tag field's text as committed: white space removed at both ends, then
// every "," at both ends. Empty: nothing is committed and the field keeps its text.
std::string new_tag_commit_text(std::string_view text);
// Appends the normal form of a committed text unless it is empty or already
// listed; true when the list changed.
bool add_tag(std::vector<std::string>& tags, std::string_view committed);
// A chip edited to `text`: the normal form replaces the tag at `index`; an empty
// result, or one that another position already holds, removes it instead.
void commit_tag_edit(std::vector<std::string>& tags, std::size_t index, std::string_view text);

// The name typed into the add row: trimmed, every trailing ":" removed; none when
// that is empty or contains a space.
std::optional<std::string> new_property_name(std::string_view text);

}  // namespace qv
