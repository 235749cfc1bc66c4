/*
 * Draws the left column: the vault menu, the tabs for tags and folders, the fixed lists with their
 * counts, and below them the tag or folder tree. sidebar_panel keeps the header and tabs in place
 * and lets sidebar_body scroll. Fixed lists, tags and folders all go through sidebar_row, which
 * paints the row and handles selecting, folding, dragging and dropping. Input is queued in
 * app.actions, so the settings and trees being walked stay unchanged while they are drawn.
 * collect_folder_children works apart from the drawing and builds the nested folder nodes from a
 * flat list of paths.
 */
#include "panels/sidebar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

#include "app/app.hpp"
#include "app/painted_widgets.hpp"
#include "panels/drag.hpp"
#include "panels/list_index.hpp"
#include "panels/paint.hpp"
#include "panels/sidebar_menus.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// None is for rows without children: they get no triangle, and a click at their left end selects
// like one anywhere else.
enum class Disclosure { None, Closed, Open };

// folder_open matters only while glyph is empty, as a glyph is painted instead of the folder.
struct RowIcon {
    std::string_view glyph;  // empty: the painted folder glyph
    bool folder_open = false;
};

struct RowResponse {
    bool hovered = false;
};

// Gives "a/b" for "a/b/c" and an empty view for a path without a slash. The result points into the
// argument, which has to outlive it.
std::string_view parent_of(std::string_view f) {
    const auto slash = f.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : f.substr(0, slash);
}

// Painted around the centre point (c, cy) from back to front: the raised sheet of an open folder,
// the tab, then the body, which covers their lower edges.
void folder_glyph(ImDrawList* dl, float c, float cy, bool open, Rgba col) {
    if (open) dl->AddRectFilled(ImVec2(c - 6.45f, cy - 6.0f), ImVec2(c + 6.45f, cy - 2.4f), im_color(color_at(col, 0.45f)), 2);
    dl->AddRectFilled(ImVec2(c - 6.9f, cy - 7.05f), ImVec2(c - 0.9f, cy - 2.1f),
                      im_color(open ? color_at(col, 0.7f) : col), 2);
    dl->AddRectFilled(ImVec2(c - 7.5f, cy - 3.3f), ImVec2(c + 7.5f, cy + 6.6f), im_color(col), 3);
}

// The button comes first, since the hover, double click and popup checks after it refer to the
// last item. Input is handled even for rows scrolled out of sight; only the painting is skipped.
// The caller has to push an ID of its own, because each row's button has the same name.
RowResponse sidebar_row(App& app, int depth, RowIcon icon, std::string_view label, std::size_t count,
                        const ListSelection& list, Disclosure disclosure, const std::optional<DragItem>& drag) {
    const ThemePalette& pal = app.palette;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 size(width, 32.0f);
    RowResponse r;
    // A click counts on release, and not when the press became a drag.
    const bool clicked = ImGui::InvisibleButton("##row", size);
    const bool double_clicked = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    r.hovered = ImGui::IsItemHovered();
    const float L = pos.x, T = pos.y, R = pos.x + size.x, B = pos.y + size.y;
    const float cy = (T + B) * 0.5f;
    // Each level moves the content in by 18, so depth 2 starts at L + 50 and its label at L + 94.
    const float x0 = L + 14.0f + 18.0f * static_cast<float>(depth);
    const bool selected = list == app.selection;
    bool released = false;
    const bool drop_hover = drag_hovers(ImRect(pos, ImVec2(R, B)), &released);
    if (ImGui::IsRectVisible(pos, ImVec2(R, B))) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 a(L + 6, T + 1), b(R - 6, B - 1);
        // A possible drop outranks the selection, and the selection outranks plain hovering, so
        // one background at most is painted.
        if (drop_hover) {
            dl->AddRectFilled(a, b, im_color(color_at(pal.accent, 0.55f)), 7);
        } else if (selected) {
            dl->AddRectFilled(a, b, im_color(pal.sidebar_selected_bg), 7);
        } else if (r.hovered) {
            dl->AddRectFilled(a, b, im_color(color_at(pal.sidebar_selected_bg, 0.45f)), 7);
        }
        // One guide line for each level above the row. Line i runs at L + 40 + 18 * i, which is
        // where the icon of a row at depth i has its centre. The fixed lists carry no drag item
        // and so get no lines, even when indented.
        if (drag) {
            for (int i = 0; i < depth; ++i) {
                const float x = L + 40.0f + 18.0f * static_cast<float>(i);
                dl->AddLine(ImVec2(x, T), ImVec2(x, B), im_color(color_at(pal.sidebar_muted, 0.35f)), 1.0f);
            }
        }
        if (disclosure != Disclosure::None)
            disclosure_triangle(dl, ImVec2(x0 + 4, cy), disclosure == Disclosure::Open, pal.sidebar_muted);
        const Rgba icon_col = selected ? pal.sidebar_selected_text : pal.sidebar_muted;
        const float c = x0 + 26.0f;
        if (!icon.glyph.empty()) {
            paint_text(dl, FontFamily::Proportional, 15.0f, ImVec2(c, cy), icon_col, icon.glyph, 0.5f, 0.5f);
        } else {
            folder_glyph(dl, c, cy, icon.folder_open, icon_col);
        }
        paint_text(dl, FontFamily::Proportional, 15.5f, ImVec2(x0 + 44, cy),
                   selected ? pal.sidebar_selected_text : pal.sidebar_text, label, 0.0f, 0.5f);
        // A count of zero is left out rather than shown as 0.
        if (count != 0)
            paint_text(dl, FontFamily::Proportional, 12.5f, ImVec2(R - 18, cy), pal.sidebar_muted,
                       std::to_string(count), 1.0f, 0.5f);
    }
    if (drag) drag_source(*drag);
    if (released) {
        // The button may be released over the row with no item being dragged, so an action is
        // queued only if there is one.
        if (auto item = dragged_item()) app.actions.push_back(action::DropOnList{list, *item});
    }
    const bool is_tag = list.kind == ListSelection::Kind::Tag;
    const bool is_folder = list.kind == ListSelection::Kind::Folder;
    if (clicked) {
        // The triangle's click area reaches from the row's left edge to x0 + 14, which is L + 28
        // at depth 0 and L + 46 at depth 1. A click there folds the row without selecting its
        // list.
        if (disclosure != Disclosure::None && ImGui::GetIO().MousePos.x < x0 + 14) {
            if (is_tag) app.actions.push_back(action::ToggleTagCollapsed{list.text});
            if (is_folder) app.actions.push_back(action::ToggleFolderExpanded{list.text});
        } else {
            app.actions.push_back(action::SelectList{list});
        }
    }
    // A double click is reported on the second press, while clicked follows on release. On the
    // label, the first click has therefore already queued the selection before a tag is renamed or
    // a folder folded.
    if (double_clicked) {
        if (is_tag) app.actions.push_back(action::RenameTag{list.text});
        if (is_folder) app.actions.push_back(action::ToggleFolderExpanded{list.text});
    }
    return r;
}

bool listed(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// Draws a tag and, unless it is collapsed, its children below it, depth first. The settings list
// the collapsed tags, so a tag not listed there starts open; folder_row works the other way round.
void tag_row(App& app, const TagNode& node, int depth, const std::vector<std::string>& collapsed) {
    const bool is_collapsed = listed(collapsed, node.path);
    const Disclosure d =
        node.children.empty() ? Disclosure::None : (is_collapsed ? Disclosure::Closed : Disclosure::Open);
    // The full path serves as ID, so that tags with the same name under different parents stay
    // apart. It is popped again before the children are drawn, so their IDs do not nest.
    ImGui::PushID(node.path.data(), node.path.data() + node.path.size());
    const RowResponse r = sidebar_row(app, depth, {tag_icon(node.name)}, node.name, node.count,
                                      ListSelection::tag(node.path), d, DragItem{DragItem::Kind::Tag, {}, node.path});
    if (r.hovered) show_hover_text("#" + node.path + "  ·  Doppelklick: umbenennen  ·  Ziehen: unter anderen Tag hängen");
    // Attaches to the row's button, which still has to be the last item here.
    if (ImGui::BeginPopupContextItem("##tag_menu")) {
        tag_context_menu(app.actions, node.path);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    if (!node.children.empty() && !is_collapsed)
        for (const TagNode& child : node.children) tag_row(app, child, depth + 1, collapsed);
}

// Like tag_row, but the settings list the expanded folders, so a folder not listed there starts
// closed.
void folder_row(App& app, const FolderNode& node, int depth, const std::vector<std::string>& expanded,
                const std::string& default_folder) {
    const bool is_expanded = listed(expanded, node.path);
    const bool has_children = !node.children.empty();
    const Disclosure d = !has_children ? Disclosure::None : (is_expanded ? Disclosure::Open : Disclosure::Closed);
    ImGui::PushID(node.path.data(), node.path.data() + node.path.size());
    // The open glyph needs children as well: a folder that is still listed as expanded after
    // losing its last subfolder is drawn closed and without a triangle.
    const RowResponse r =
        sidebar_row(app, depth, {{}, is_expanded && has_children}, node.name, node.count,
                    ListSelection::folder(node.path), d, DragItem{DragItem::Kind::Folder, {}, node.path});
    if (r.hovered && node.path == default_folder) show_hover_text("Standardordner für neue Notizen");
    if (ImGui::BeginPopupContextItem("##folder_menu")) {
        folder_context_menu(app.vault ? &*app.vault : nullptr, app.actions, node.path);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    if (is_expanded && has_children)
        for (const FolderNode& child : node.children) folder_row(app, child, depth + 1, expanded, default_folder);
}

// Reads app.vault without a check; sidebar_panel returns early when there is none.
void sidebar_header(App& app) {
    const ThemePalette& pal = app.palette;
    const float row_h = 30.0f;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    const std::string text = "🗄  " + app.vault->settings.name + "  ⏷";
    ImGui::SetCursorScreenPos(ImVec2(start.x + 12, start.y));
    const ImVec2 ts = text_size(FontFamily::Proportional, 14.5f, text);
    // The cap leaves room for the margins and the 27 wide settings button. With avail 220 it is
    // 220 - 12 - 8 - 27 - 8 = 165, and a longer vault name is cut by the clip rectangle below.
    const float btn_w = std::min(ts.x + 12.0f, std::max(1.0f, avail - 12 - 8 - 27 - 8));
    const ImVec2 bp = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("##vault_menu", ImVec2(std::max(btn_w, 1.0f), row_h))) ImGui::OpenPopup("vault_menu");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered())
        dl->AddRectFilled(bp, ImVec2(bp.x + btn_w, bp.y + row_h), im_color(color_at(pal.sidebar_selected_bg, 0.45f)), 6);
    dl->PushClipRect(bp, ImVec2(bp.x + btn_w, bp.y + row_h), true);
    paint_text(dl, FontFamily::Proportional, 14.5f, ImVec2(bp.x + 6, bp.y + row_h * 0.5f), pal.sidebar_text, text, 0,
               0.5f);
    dl->PopClipRect();
    // The vault menu drops down below its button.
    ImGui::SetNextWindowPos(ImVec2(bp.x, bp.y + row_h));
    if (ImGui::BeginPopup("vault_menu")) {
        const std::vector<std::filesystem::path> recent = app.config.recent_vaults;
        vault_menu(pal.muted_text, recent, app.actions);
        ImGui::EndPopup();
    }
    // The settings button at the right end, centred on the row.
    const float side = 15.0f + 12.0f;
    // Half of the height left over goes above the button: (30 - 27) / 2 = 1.5.
    ImGui::SetCursorScreenPos(ImVec2(start.x + avail - 8 - side, start.y + (row_h - side) * 0.5f));
    if (icon_button(app, "⚙", "Vault-Einstellungen", 15.0f).clicked) app.actions.push_back(action::OpenVaultSettings{});
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + row_h));
    // An empty item, so that the layout takes in the cursor position set above.
    ImGui::Dummy(ImVec2(0, 0));
}

void sidebar_tabs(App& app) {
    const ThemePalette& pal = app.palette;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x - 14.0f;
    // With avail 228, W is 214 and each tab 100 wide. The pair then runs from 14 to 214 and leaves
    // the same margin of 14 on the right.
    const float w = std::max(1.0f, (W - 14.0f) / 2.0f);
    const std::string& mode = app.vault->settings.view_mode;
    struct Tab {
        const char* text;
        const char* id;
        ImDrawFlags corners;
    };
    const Tab tabs[2] = {{"🏷 Tags", "tags", ImDrawFlags_RoundCornersTopLeft | ImDrawFlags_RoundCornersBottomLeft},
                         {"🗀 Ordner", "folders", ImDrawFlags_RoundCornersTopRight | ImDrawFlags_RoundCornersBottomRight}};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int i = 0; i < 2; ++i) {
        const ImVec2 a(start.x + 14.0f + w * static_cast<float>(i), start.y);
        const ImVec2 b(a.x + w, a.y + 26.0f);
        ImGui::SetCursorScreenPos(a);
        // Both buttons are called "##tab", so the index keeps their IDs apart.
        ImGui::PushID(i);
        const bool clicked = ImGui::InvisibleButton("##tab", ImVec2(w, 26.0f));
        ImGui::PopID();
        const bool sel = mode == tabs[i].id;
        dl->AddRectFilled(a, b, im_color(sel ? pal.sidebar_selected_bg : pal.sidebar_bg), 7, tabs[i].corners);
        dl->AddRect(a, b, im_color(pal.sidebar_selected_bg), 7, tabs[i].corners, 1.0f);
        paint_text(dl, FontFamily::Proportional, 13.0f, ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f),
                   sel ? pal.sidebar_selected_text : pal.sidebar_muted, tabs[i].text, 0.5f, 0.5f);
        // Only queued, so both tabs are painted with the same view mode in this frame.
        if (clicked) app.actions.push_back(action::SetViewMode{tabs[i].id});
    }
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + 26.0f));
    ImGui::Dummy(ImVec2(0, 0));
}

void folders_header(App& app) {
    const ThemePalette& pal = app.palette;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    const float row_h = 24.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    paint_text(dl, FontFamily::Proportional, 11.5f, ImVec2(start.x + 18, start.y + row_h * 0.5f), pal.sidebar_muted,
               "ORDNER", 0, 0.5f);
    const ImVec2 ps = text_size(FontFamily::Proportional, 14.0f, "＋");
    const ImVec2 bsz(ps.x + 10, row_h);
    const ImVec2 bp(start.x + avail - 12 - bsz.x, start.y);
    ImGui::SetCursorScreenPos(bp);
    const bool clicked = ImGui::InvisibleButton("##new_folder", bsz);
    if (ImGui::IsItemHovered()) {
        // Painted before the plus sign, which would otherwise lie under the hover background.
        dl->AddRectFilled(bp, ImVec2(bp.x + bsz.x, bp.y + bsz.y), im_color(color_at(pal.sidebar_selected_bg, 0.45f)), 5);
        show_hover_text("Neuer Ordner");
    }
    paint_text(dl, FontFamily::Proportional, 14.0f, ImVec2(bp.x + bsz.x * 0.5f, bp.y + bsz.y * 0.5f), pal.sidebar_muted,
               "＋", 0.5f, 0.5f);
    // Checked after the painting, which makes no difference to the click: it was recorded when the
    // button was submitted.
    if (clicked) app.actions.push_back(action::NewFolder{""});
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + row_h));
    ImGui::Dummy(ImVec2(0, 0));
}

void empty_tags_hint(App& app) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float line = 12.5f * 1.3f;
    paint_text(dl, FontFamily::Proportional, 12.5f, ImVec2(start.x + 18, start.y), app.palette.sidebar_muted,
               "Noch keine Tags. Tags werden im");
    paint_text(dl, FontFamily::Proportional, 12.5f, ImVec2(start.x + 18, start.y + line), app.palette.sidebar_muted,
               "Frontmatter einer Notiz vergeben.");
    // Reserves the height of both painted lines, 2 * 16.25 = 32.5, since drawing on the draw list
    // does not move the cursor.
    ImGui::Dummy(ImVec2(1, line * 2));
}

// Draws the fixed lists first, then the tree that the view mode asks for. Any mode other than
// "folders" shows the tags.
void sidebar_body(App& app) {
    using K = ListSelection::Kind;
    const bool folders = app.vault->settings.view_mode == "folders";
    // The counts are taken with today's date, which the list "Heute" depends on. The table below
    // copies the numbers before the trees are fetched.
    const ListCounts& counts = list_counts(app, local_date_of(Clock::now()));
    struct Smart {
        const char* icon;
        const char* label;
        int depth;
        std::size_t count;
        K kind;
    };
    const Smart smart[] = {{"🗋", "Notizen", 0, counts.all, K::AllNotes},
                           {"🗃", "Ohne Tags", 1, counts.untagged, K::Untagged},
                           {"☑", "Aufgaben", 1, counts.open_tasks, K::OpenTasks},
                           {"📅", "Heute", 1, counts.today, K::Today},
                           {"📌", "Angeheftet", 1, counts.pinned, K::Pinned},
                           {"🗄", "Archiv", 0, counts.archived, K::Archive},
                           {"🗑", "Papierkorb", 0, counts.trashed, K::Trash}};
    for (const Smart& s : smart) {
        // The list of untagged notes belongs to the tag view and is left out while folders are
        // shown.
        if (folders && s.kind == K::Untagged) continue;
        // The kind is different for each entry and gives the row's button and the trash menu an ID
        // of their own.
        ImGui::PushID(static_cast<int>(s.kind));
        sidebar_row(app, s.depth, {s.icon}, s.label, s.count, ListSelection::of(s.kind), Disclosure::None,
                    std::nullopt);
        // Has to follow sidebar_row directly, as the menu attaches to the row just drawn.
        if (s.kind == K::Trash && ImGui::BeginPopupContextItem("##trash_menu")) {
            trash_menu(app.actions);
            ImGui::EndPopup();
        }
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, 14));
    const VaultSettings& st = app.vault->settings;
    if (!folders) {
        const std::vector<TagNode>& tree = cached_tag_tree(app);
        // Puts the rows of this tree under their own ID, so a tag and a folder with the same path
        // do not share one.
        ImGui::PushID("tags");
        for (const TagNode& n : tree) tag_row(app, n, 0, st.collapsed_tags);
        ImGui::PopID();
        if (tree.empty()) empty_tags_hint(app);
    } else {
        folders_header(app);
        ImGui::Dummy(ImVec2(0, 4));
        const std::vector<FolderNode>& tree = cached_folder_tree(app);
        ImGui::PushID("folders");
        for (const FolderNode& n : tree) folder_row(app, n, 0, st.expanded_folders, st.default_folder);
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, 20));
}

// Groups the flat folder list by parent so that a tree can be built without searching the list for
// each node. children maps a parent's path to positions in folders. Its keys are views into those
// strings, so the list may neither change nor go away while the index is in use.
struct FolderIndex {
    const std::vector<std::string>& folders;
    std::unordered_map<std::string_view, std::vector<std::size_t>> children;
    std::function<std::size_t(const std::string&)> counts;
};

// Builds the node for entry i and, through the index, everything below it. For "a/b" the name is
// "b" and the path stays "a/b". With non-empty paths a child's path is longer than its parent's,
// which ends the recursion.
FolderNode build_folder_node(const App& app, const FolderIndex& ix, std::size_t i) {
    const std::string& f = ix.folders[i];
    FolderNode node;
    const auto slash = f.rfind('/');
    node.name = slash == std::string::npos ? f : f.substr(slash + 1);
    node.path = f;
    node.count = ix.counts(f);
    // A folder without an entry in the index has no subfolders and becomes a leaf.
    if (auto it = ix.children.find(f); it != ix.children.end())
        for (std::size_t c : it->second) node.children.push_back(build_folder_node(app, ix, c));
    return node;
}

}  // namespace

// Picks the icon by looking for a key anywhere in the lower-cased name, so the keys have to be
// lower case. The order of the groups decides when several match: "Hundesport" contains both
// "hund" and "sport" and gets the icon of the animal group, which comes first. A name that matches
// none gets the plain label.
std::string_view tag_icon(std::string_view name) {
    struct Group {
        std::initializer_list<std::string_view> keys;
        std::string_view icon;
    };
    static const Group groups[] = {
        {{"tier", "bär", "bear", "hund", "katze"}, "🐾"},
        {{"persön", "privat", "personal"}, "☺"},
        {{"famil"}, "👪"},
        {{"gesund", "sport", "health"}, "♥"},
        {{"blog", "schreib"}, "✒"},
        {{"code", "program", "dev"}, "💻"},
        {{"rezept", "koch", "essen", "recipe", "italien"}, "🍴"},
        {{"wissen", "science", "physik"}, "⚗"},
        {{"studi", "schule", "uni", "lern"}, "🎓"},
        {{"reise", "travel", "urlaub"}, "✈"},
        {{"buch", "roman", "book"}, "📖"},
        {{"garten", "pflanz"}, "🌱"},
        {{"hobby", "druck"}, "🔧"},
        {{"arbeit", "work", "projekt"}, "💼"},
    };
    const std::string lower = to_lower(name);
    for (const Group& g : groups)
        for (std::string_view k : g.keys)
            if (lower.find(k) != std::string::npos) return g.icon;
    return "🏷";
}

// Returns the direct children of parent, each with its whole subtree, in the order of the given
// list. With folders "a", "a/b", "a/b/c" and "a/d", the parent "a" gives "b", which holds "c", and
// "d". A parent without subfolders gives an empty result.
std::vector<FolderNode> collect_folder_children(const App& app, const std::vector<std::string>& folders,
                                                const std::string& parent) {
    // The returned counts are not used here. The call comes before the lookups below, which read
    // from app.list_index.
    list_counts(app, local_date_of(Clock::now()));
    FolderIndex ix{folders, {}, [&app](const std::string& f) { return folder_count_lookup(*app.list_index, f); }};
    // operator[] creates the list of a parent on first sight. A folder whose parent is itself not
    // in folders is still filed, but can be reached only by asking for that parent.
    for (std::size_t i = 0; i < folders.size(); ++i) ix.children[parent_of(folders[i])].push_back(i);
    std::vector<FolderNode> out;
    if (auto it = ix.children.find(parent); it != ix.children.end())
        for (std::size_t i : it->second) out.push_back(build_folder_node(app, ix, i));
    return out;
}

void sidebar_panel(App& app) {
    // The functions called below read app.vault directly and rely on this check.
    if (!app.vault) return;
    // With no spacing between items, the rows lie flush and the gaps come from the Dummy items
    // alone.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::Dummy(ImVec2(0, 10));
    sidebar_header(app);
    ImGui::Dummy(ImVec2(0, 6));
    sidebar_tabs(app);
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::BeginChild("sidebar_scroll", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
    sidebar_body(app);
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

}  // namespace qv
