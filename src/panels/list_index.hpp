#pragma once
// What the sidebar and the note list read from every note, kept between frames.
//
// Titles, tags, flags and the lower-cased texts for the search are derived once
// per note and kept until the note changes. Only the notes that can have
// changed are looked at: in every frame the open note (the editor's edits) and
// the notes named by the operations that changed them in place (a save, a
// rename, a file read again by a rescan: `note_changed`, `note_path_changed`,
// `notes_rescanned`); such a note counts as changed when its path, trash flag,
// file times, unsaved state, edit stamp, body length or body buffer, or number
// of properties differ from what was recorded. After anything that may have
// changed notes behind these signs (commands other than choosing a list or a
// note, a rescan that changed the list, dialogs: `note_facts_may_have_changed`)
// every note is looked at: paths are compared by their text and the
// frontmatter of every note is hashed and compared as well.
//
// The views built from the facts are rebuilt only when what they read changed:
// the counts and folder counts (flags, tags, folders, the day), the tag tree
// (tags of active notes), the members of the selected list in display order
// (those and titles, times and places, the selection, the order), and the
// search result (any fact, or the query). A search filters the kept members;
// a query that contains the last one filters the last result. Bodies are
// passed over by a filter of their three- and five-byte sequences, which never
// leaves out a body that holds the query. The results are exactly those of the
// plain definitions in lists.hpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions.hpp"
#include "panels/lists.hpp"
#include "panels/sidebar.hpp"
#include "store/note.hpp"
#include "store/vault.hpp"

namespace qv {

struct App;

// What a note list row shows, laid out when the row comes into view and let
// go again when it has been out of view a while (its height stays known).
struct RowText {
    std::string preview;
    std::vector<std::string> rows;
    std::string fitted_title;
    // The picture of the row's thumbnail, none when the note names none.
    std::optional<std::filesystem::path> thumbnail_source;
};

struct NoteFacts {
    // What the facts were derived from.
    std::size_t path_hash = 0;  // of the path's text; 0: not derived yet
    const char* path_data = nullptr;
    std::size_t path_size = 0;
    bool in_trash = false;
    TimePoint modified{}, created{};
    bool dirty = false;
    std::optional<MonoTimePoint> last_edit;
    const char* body_data = nullptr;
    std::size_t body_size = 0;
    std::size_t frontmatter_size = 0;
    std::size_t content_hash = 0;

    // The facts.
    std::size_t body_hash = 0;
    std::string title, lower_title;
    std::vector<std::string> tags;
    std::vector<std::string> lower_tags_if_other;  // empty when the tags are lower-case already
    bool pinned = false, archived = false, open_task = false;
    LocalDate modified_date;
    // The note's folder relative to the vault root, "/"-joined ("" for the
    // root itself); none when the note lies outside the root.
    std::optional<std::string> folder_key;

    const std::vector<std::string>& lower_tags() const {
        return lower_tags_if_other.empty() ? tags : lower_tags_if_other;
    }

    // The row's layout: the number of preview rows once laid out at the
    // list's width, whether it showed a thumbnail when last drawn, and its
    // texts while it is in view or was lately.
    std::optional<std::size_t> preview_rows;
    bool thumbnail_shown = false;
    std::unique_ptr<RowText> row;
};

// The seven counts of the smart lists.
struct ListCounts {
    std::size_t all = 0, untagged = 0, open_tasks = 0, today = 0, pinned = 0, archived = 0, trashed = 0;
    bool operator==(const ListCounts&) const = default;
};

// Which three-byte sequences occur in a lower-cased body, each hashed to one
// of 2048 bits: a body without every sequence of a query cannot contain it.
using GramBits = std::array<std::uint64_t, 32>;
constexpr std::size_t kGramBits = 2048;

// The search's view of the notes: for each sequence bit, one row of bits over
// the notes whose bodies have it; the lower-cased titles and tags side by
// side, each note's texts joined by NUL; and the lower-cased bodies of the
// notes whose bodies are not ASCII only (an ASCII body is searched in the
// note itself, its letters lower-cased as they are read, which is all that
// lower-casing does to it).
struct SearchIndex {
    static constexpr std::size_t kOwnText = ~std::size_t{0};
    std::uint64_t built_rev = ~0ull;  // ListIndex::revision when brought up to date
    std::size_t notes = 0, words = 0;   // words per row
    std::vector<std::uint64_t> rows;  // kGramBits rows of `words` words
    std::string short_texts;
    std::vector<std::pair<std::size_t, std::size_t>> short_spans;  // by note
    // A body derived again is appended, the old text left as garbage until
    // the texts are laid out anew.
    std::string lowered;
    std::vector<std::pair<std::size_t, std::size_t>> lowered_spans;  // by note; kOwnText: the note's own
    std::size_t live_lowered_bytes = 0;
};

// The note list's row heights by note (below zero: not known yet) and the
// rows' tops in list order, so that a frame lays out only the rows in view.
struct RowTops {
    std::vector<float> heights;  // by note index
    std::vector<float> tops;     // by row, one more for the end
    std::uint64_t visible_version = ~0ull;
    std::uint64_t layout_key = ~0ull;
    bool thumbnails = false;
    bool valid = false;
};

struct ListIndex {
    std::vector<NoteFacts> facts;  // by note index
    fs::path root;
    const Note* notes_data = nullptr;  // where the vault's notes stood at the last refresh
    std::uint64_t seen_epoch = 0;
    std::vector<std::size_t> touched;  // notes changed in place (derived again)
    int refreshed_frame = -1;  // the frame of the last refresh, while inside it
    std::uint64_t revision = 0;       // raised when a fact changed
    std::uint64_t members_revision = 0;  // raised when what membership or order read changed
    std::uint64_t counts_revision = 0;  // raised when a fact the counts read changed
    std::uint64_t tags_revision = 0;    // raised when the tags of an active note changed

    // Cached views and what they were built from.
    std::uint64_t counts_rev = ~0ull;
    LocalDate counts_day;
    ListCounts counts;
    std::map<std::string, std::size_t> folder_counts;  // folder key → active notes in it or below
    std::uint64_t tags_rev = ~0ull;
    std::vector<TagNode> tag_tree;
    std::uint64_t visible_rev = ~0ull;       // members_revision of `members`
    std::uint64_t visible_text_rev = ~0ull;  // revision of `visible`
    LocalDate visible_day;
    ListSelection visible_selection;
    std::string visible_query, visible_sort;
    std::vector<std::size_t> visible;
    std::uint64_t visible_version = 0;  // raised whenever `visible` is set anew
    RowTops row_tops;
    // Notes whose rows hold their texts (RowText), the latest last.
    std::deque<std::size_t> rows_with_text;
    // The members of the list before the search, in display order, for the
    // same key as `visible`.
    std::vector<std::size_t> members;
    // Notes whose membership or order facts changed since `members` was
    // built, for placing just those anew; `members_all` when that is every note.
    std::vector<std::size_t> members_changed;
    bool members_all = true;
    SearchIndex search;
    bool search_rebuild = true;               // every note moved or changed
    std::vector<std::size_t> search_changed;  // notes derived again since

    std::uint64_t row_layout_key = 0;
    std::uint64_t folders_rev = ~0ull;
    std::vector<std::string> folders_source;
    std::vector<FolderNode> folder_tree;
};

// Something may have changed notes in a way the cheap signs do not show.
void note_facts_may_have_changed(App& app);
// The path of note `index` changed in place (a rename), nothing else.
void note_path_changed(App& app, std::size_t index);
// Note `index` changed in place (saved, or read again), still at its index.
void note_changed(App& app, std::size_t index);
// What a rescan changed: nothing, notes read again in place, or the list.
void notes_rescanned(App& app, const RescanChange& change);

// Brings the facts up to date with the vault's notes (call once per frame or
// before reading the views; cheap when nothing changed).
ListIndex& refresh_list_index(const App& app);

const ListCounts& list_counts(const App& app, const LocalDate& today);
// Active notes in the folder (a stored folder text) or below it.
std::size_t folder_note_count(const App& app, const std::string& folder);
// The same from counts already brought up to date by `list_counts`.
std::size_t folder_count_lookup(const ListIndex& index, const std::string& folder);
const std::vector<TagNode>& cached_tag_tree(const App& app);
// The top-level folder nodes with their children and counts.
const std::vector<FolderNode>& cached_folder_tree(const App& app);
// The visible notes, kept until the list, the search, the order or a note changes.
const std::vector<std::size_t>& cached_visible_notes(const App& app);

}  // namespace qv
