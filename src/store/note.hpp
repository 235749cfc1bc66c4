#pragma once
// One note file in memory: its frontmatter properties, its Markdown body and
// its file times; the reader and writer of the file text; the frontmatter
// accessors and tags; and the read-only views (title, preview, counts).
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/file_stamp.hpp"
#include "store/fs.hpp"
#include "store/result.hpp"

namespace qv {

// A property's value: a text, a list of texts, or YAML the reader does not
// understand, kept verbatim so that it survives a save unchanged.
struct FrontmatterValue {
    struct Text {
        std::string text;  // unquoted
        bool operator==(const Text&) const = default;
    };
    struct List {
        std::vector<std::string> items;  // each unquoted
        bool operator==(const List&) const = default;
    };
    struct Raw {
        std::string text;  // verbatim, never empty when read from a file
        bool operator==(const Raw&) const = default;
    };

    std::variant<Text, List, Raw> kind;

    static FrontmatterValue text(std::string t) { return {Text{std::move(t)}}; }
    static FrontmatterValue list(std::vector<std::string> items) { return {List{std::move(items)}}; }
    static FrontmatterValue raw(std::string t) { return {Raw{std::move(t)}}; }

    bool is_text() const { return std::holds_alternative<Text>(kind); }
    bool is_list() const { return std::holds_alternative<List>(kind); }
    bool is_raw() const { return std::holds_alternative<Raw>(kind); }
    const Text* as_text() const { return std::get_if<Text>(&kind); }
    const List* as_list() const { return std::get_if<List>(&kind); }
    const Raw* as_raw() const { return std::get_if<Raw>(&kind); }
    Text* as_text() { return std::get_if<Text>(&kind); }
    List* as_list() { return std::get_if<List>(&kind); }
    Raw* as_raw() { return std::get_if<Raw>(&kind); }

    bool operator==(const FrontmatterValue&) const = default;
};

// One property: its key as written (trimmed, case kept, may be empty) and value.
struct FrontmatterEntry {
    std::string key;
    FrontmatterValue value;
    bool operator==(const FrontmatterEntry&) const = default;
};

using MonoTimePoint = std::chrono::steady_clock::time_point;

// What a note with unsaved edits keeps beside them; dropped by the next
// successful save.
struct PendingEdits {
    // The file's text when the edits began (the text last read or written),
    // against which an outside change is merged; none when it could not be had.
    std::optional<std::string> base;
    std::string save_error;  // why the last save failed; empty before any failure
};

// One optional value on the heap, copied with its owner: a pointer's room
// in a record that mostly holds none.
template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    explicit operator bool() const { return p_ != nullptr; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T& emplace() {
        p_ = std::make_unique<T>();
        return *p_;
    }
    // The value, made empty when there is none.
    T& get_or_emplace() { return p_ ? *p_ : emplace(); }
    void reset() { p_.reset(); }

private:
    std::unique_ptr<T> p_;
};

// What a save met besides writing the note.
struct SaveReport {
    bool merged = false;                   // an outside change was merged into the note
    std::optional<fs::path> conflict_copy;  // the outside version was kept in this file
    // The note's file or its folder went away since it was last read or
    // written; a rescan tells whether another program moved it.
    bool file_gone = false;
};

struct Note {
    fs::path path;                               // identifies the note (compare with same_path)
    std::vector<FrontmatterEntry> frontmatter;   // file order, duplicates kept
    std::string body;                            // text after the frontmatter block
    std::optional<MonoTimePoint> last_edit;      // latest unsaved edit; none after parse, load, save
    TimePoint modified{};                        // file's last-write time (full precision)
    TimePoint created{};                         // file's birth time, or what the creator passed
    bool dirty = false;                          // changes not yet written
    bool in_trash = false;                       // the file lies in the vault's ".trash"
    FileStamp stamp;                             // the file as last read or written
    Boxed<PendingEdits> pending;                 // while dirty

    // --- file format ---
    // Builds a note from file text; never fails. last_edit none, dirty false.
    static Note parse(const fs::path& path, std::string_view text, TimePoint modified, TimePoint created,
                      bool in_trash);
    // Reads the file (UTF-8) and its times; the OS error when either fails.
    static Result<Note> load(const fs::path& path, bool in_trash);
    // Writes to_text() safely over the file, after checking that the file is
    // still the one last read or written (see store/outside_change.hpp); takes
    // the written file's stamp and modification time, clears dirty, last_edit
    // and pending. Missing folders are created for a note new to its place; the
    // folder of a file the note was read from or written to is not made again.
    // On failure the file stays as it was, the note keeps its edits and
    // records the error in `pending`. With `within` (the vault's root), no
    // symbolic link below it is followed on the way to the file.
    Status save(const fs::path& within = {}, SaveReport* report = nullptr);
    // The file text: the frontmatter block (when needed) and the body.
    std::string to_text() const;

    // --- tags ---
    std::vector<std::string> tags() const;
    bool has_tag(std::string_view tag) const;

    // --- titles, previews and counts ---
    std::string title() const;  // never empty
    std::optional<std::string> first_heading() const;
    std::string file_stem() const;  // possibly empty
    bool has_open_task() const;
    std::size_t word_count() const;
    std::optional<std::string> first_image() const;  // link target of the first whole-line image
    std::string preview(std::size_t max_chars) const;
};

// --- frontmatter text ---
std::vector<FrontmatterEntry> parse_frontmatter(std::string_view text);
std::string write_frontmatter(const std::vector<FrontmatterEntry>& entries);
std::string yaml_quote(std::string_view text);
std::string yaml_unquote(std::string_view text);

// --- frontmatter access (keys match ignoring ASCII case) ---
std::optional<std::string> frontmatter_get(const std::vector<FrontmatterEntry>& entries, std::string_view name);
bool frontmatter_bool(const std::vector<FrontmatterEntry>& entries, std::string_view name);
void frontmatter_set(std::vector<FrontmatterEntry>& entries, std::string_view name, FrontmatterValue value);
void frontmatter_set_bool(std::vector<FrontmatterEntry>& entries, std::string_view name, bool flag);
void frontmatter_remove(std::vector<FrontmatterEntry>& entries, std::string_view name);
bool key_differs_ignore_case(std::string_view key, std::string_view name);
void frontmatter_set_tags(std::vector<FrontmatterEntry>& entries, const std::vector<std::string>& tags);

// --- tags ---
// Where a tag is typed, one holding a control character is refused with this.
inline constexpr std::string_view kTagWithControlChar = "Tag enthält ein Steuerzeichen und wurde nicht übernommen";
std::string normalize_tag(std::string_view text);
std::vector<std::string> split_tag_path(std::string_view text);
std::vector<std::string> split_list_text(std::string_view text);

// --- file names and ordering ---
std::string replace_forbidden_file_chars(std::string_view text);
std::string file_stem_for_title(std::string_view title);  // never empty
bool less_ignore_case(std::string_view a, std::string_view b);

}  // namespace qv
