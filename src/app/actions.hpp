/*
 * Describes user commands as plain values, so that a shortcut can ask for a change while a frame
 * is still being built. Such code appends an Action to App's queue; App::update calls
 * process_actions after the panels and dialogs are drawn and requests another frame at once to
 * show the result. ListSelection, DragItem and FormatOp are the parameters of some commands, and
 * ListSelection also serves as App's current selection.
 */
#pragma once
// The queued user commands, the sidebar selection and the format operations.
#include <filesystem>
#include <string>
#include <variant>

namespace qv {

// Which list the note list shows.
struct ListSelection {
    enum class Kind { AllNotes, Untagged, OpenTasks, Today, Pinned, Archive, Trash, Tag, Folder };
    Kind kind = Kind::AllNotes;
    // App::handle_dropped_files joins a Folder text, once sanitized, to the vault root: with
    // "work" selected, a dropped Markdown file is imported into work below the root.
    std::string text;  // the tag path or the vault-relative folder, for Tag and Folder

    static ListSelection all_notes() { return {}; }
    // Leaves the text empty, so Tag and Folder need the two functions below.
    static ListSelection of(Kind k) { return {k, {}}; }
    static ListSelection tag(std::string t) { return {Kind::Tag, std::move(t)}; }
    static ListSelection folder(std::string f) { return {Kind::Folder, std::move(f)}; }
    bool operator==(const ListSelection& o) const {
        if (kind != o.kind) return false;
        // A text left over on any other kind is ignored: Today with "x" equals Today with "".
        return (kind != Kind::Tag && kind != Kind::Folder) || text == o.text;
    }
};

// What is dragged onto the sidebar.
struct DragItem {
    enum class Kind { Note, Tag, Folder };
    Kind kind = Kind::Note;
    std::filesystem::path note;  // for Note
    // App::drag_label puts the "#" before a tag itself; a text that began with one would show two.
    std::string text;            // tag path or folder text
    // Unlike ListSelection, this compares every field, so a leftover text makes two drags of the
    // same note unequal.
    bool operator==(const DragItem&) const = default;
};

struct FormatOp {
    enum class Kind {
        Bold,
        Italic,
        Highlight,
        Strikethrough,
        Code,
        Heading,
        Task,
        BulletList,
        NumberedList,
        Quote,
        Link,
        Table,
        HorizontalRule,
        MermaidExample
    };
    Kind kind = Kind::Bold;
    unsigned level = 0;  // Heading only; 0 means normal text
    // The level counts for every kind: Bold with level 1 differs from Bold with level 0.
    bool operator==(const FormatOp&) const = default;
};

namespace action {
// As the variant's first alternative, this is what a default-constructed Action holds, and its own
// default selects all notes.
struct SelectList { ListSelection list; };
// A path still names the same note when an earlier command in the queue adds or removes others,
// which an index would not.
struct OpenNote { std::filesystem::path path; };
struct NewNote {};
struct ToggleTagCollapsed { std::string tag; };
struct ToggleFolderExpanded { std::string folder; };
struct DropOnList { ListSelection target; DragItem item; };
struct RenameTag { std::string tag; };
struct RemoveTagEverywhere { std::string tag; };
struct NewFolder { std::string parent; };
struct RenameFolder { std::string folder; };
struct DeleteEmptyFolder { std::string folder; };
struct TrashNote { std::filesystem::path path; };
struct RestoreNote { std::filesystem::path path; };
struct DeleteNotePermanently { std::filesystem::path path; };
struct EmptyTrash {};
struct TogglePin { std::filesystem::path path; };
struct ToggleArchive { std::filesystem::path path; };
struct SetViewMode { std::string mode; };
struct OpenVault { std::filesystem::path folder; };
struct ChooseVaultFolder {};
struct CreateSampleVault {};
struct OpenVaultSettings {};
struct OpenExportDialog {};
struct CopyAsMarkdown { std::filesystem::path path; };
struct ShowInExplorer { std::filesystem::path path; };
struct InsertImageFromFile {};
struct InsertImageFromClipboard {};
struct Format { FormatOp op; };
struct SetSortBy { std::string sort_by; };
struct SetTheme { std::string theme; };
}  // namespace action

// One queued command; the alternatives are in their declared order.
using Action = std::variant<action::SelectList, action::OpenNote, action::NewNote, action::ToggleTagCollapsed,
                            action::ToggleFolderExpanded, action::DropOnList, action::RenameTag,
                            action::RemoveTagEverywhere, action::NewFolder, action::RenameFolder,
                            action::DeleteEmptyFolder, action::TrashNote, action::RestoreNote,
                            action::DeleteNotePermanently, action::EmptyTrash, action::TogglePin,
                            action::ToggleArchive, action::SetViewMode, action::OpenVault,
                            action::ChooseVaultFolder, action::CreateSampleVault, action::OpenVaultSettings,
                            action::OpenExportDialog, action::CopyAsMarkdown, action::ShowInExplorer,
                            action::InsertImageFromFile, action::InsertImageFromClipboard, action::Format,
                            action::SetSortBy, action::SetTheme>;

}  // namespace qv
