/*
 * Paints the rows of the note list and turns clicks, drags and menu choices on them into queued
 * actions. note_list_body walks the rows in view, found through tops summed from known or
 * estimated heights, and lays a row's text out when it first appears or when the width, the fonts
 * or the preview setting change. The results are kept across frames in app.list_index. There the
 * strings of a row may be dropped again, while its preview row count and height stay. Heights that
 * turn out different while drawing are summed anew after the loop.
 */
#include "panels/note_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "app/app.hpp"
#include "app/image_files.hpp"
#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"
#include "panels/drag.hpp"
#include "panels/list_index.hpp"
#include "panels/note_list.hpp"
#include "panels/paint.hpp"
#include "store/timefmt.hpp"

namespace qv {

namespace {

constexpr float kPreviewSize = 14.0f;
// The height each preview row takes up. The 14 high text is centred in it, and row_height counts
// with the same value.
constexpr float kPreviewLine = 20.0f;
constexpr float kTitleSize = 15.5f;
constexpr float kMetaSize = 12.5f;
// Space above the picture, the picture and the spacing below it.
constexpr float kThumbBlock = 4.0f + kThumbnailHeight + 4.0f;

// The text of one line that fits `width`, ending in "…" when it was cut.
std::string fit_with_ellipsis(ImFont* font, float size, std::string_view text, float width, bool cut) {
    const std::string_view ell = "…";
    const float ell_w = font->CalcTextSizeA(size, FLT_MAX, 0, ell.data(), ell.data() + ell.size()).x;
    const float full = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
    // Uncut text that fits comes back whole, so room for the mark is needed only when something
    // has to go.
    if (!cut && full <= width) return std::string(text);
    // The longest prefix, at a character boundary, that fits with the mark.
    const auto boundary = [&](std::size_t i) {
        while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
        return i;
    };
    // Binary search over byte lengths: lo is a length known to fit, hi the largest still possible.
    // For ten ASCII letters of which six fit with the mark, mid runs 5, 8, 6, 7 and lo ends at 6.
    // If nothing fits, lo stays 0 and the mark stands alone.
    std::size_t lo = 0, hi = text.size();
    while (lo < hi) {
        const std::size_t mid = boundary((lo + hi + 1) / 2);
        // Moving mid back to the start of a character can bring it down to lo. Without this exit
        // the range would stop shrinking and the loop would never end.
        if (mid <= lo) break;
        const float w = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + mid).x;
        if (w + ell_w <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    const std::size_t end = boundary(lo);
    std::string out(text.substr(0, end));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + std::string(ell);
}

// Up to two wrapped rows of the preview; a cut second row ends in "…".
std::vector<std::string> preview_rows(std::string_view preview, float width) {
    std::vector<std::string> rows;
    std::string text(preview);
    // A line break inside a row would make the text run on below the height reserved for it.
    std::replace(text.begin(), text.end(), '\n', ' ');
    ImFont* font = font_for(FontFamily::Proportional, kPreviewSize);
    const char* s = text.data();
    const char* end = s + text.size();
    while (s < end && *s == ' ') ++s;
    if (s >= end) return rows;
    const char* wrap = font->CalcWordWrapPosition(kPreviewSize, s, end, width);
    // Each row takes at least one byte, even if the width is too small for any character. The loop
    // below then completes a multi-byte character: after the first byte of a three-byte one, wrap
    // moves on by two more.
    if (wrap <= s) wrap = s + 1;
    while (wrap < end && (static_cast<unsigned char>(*wrap) & 0xC0) == 0x80) ++wrap;
    std::string first(s, wrap);
    while (!first.empty() && first.back() == ' ') first.pop_back();
    rows.push_back(std::move(first));
    const char* rest = wrap;
    while (rest < end && *rest == ' ') ++rest;
    // Text that ends with the first row gives one row, and a blank preview has already given none,
    // so the result holds zero to two rows.
    if (rest >= end) return rows;
    const std::string_view tail(rest, static_cast<std::size_t>(end - rest));
    rows.push_back(fit_with_ellipsis(font, kPreviewSize, tail, width, false));
    return rows;
}

// Line heights measured once per call of note_list_body and shared by its rows.
struct RowMetrics {
    float title_h, meta_h;
};

RowMetrics metrics() {
    return {text_size(FontFamily::Bold, kTitleSize, "Ag").y, text_size(FontFamily::Proportional, kMetaSize, "Ag").y};
}

// Has to add up the same steps as the drawing code in note_list_body, without the thumbnail block,
// which its callers add. With a title of 16 and a meta line of 13, two preview rows give 32 + 44 +
// 25 = 101, and none gives 57.
float row_height(const RowMetrics& m, std::size_t preview_rows) {
    float h = 12 + m.title_h + 4;
    if (preview_rows > 0) h += static_cast<float>(preview_rows) * kPreviewLine + 4;
    return h + m.meta_h + 12;
}

// Needs the row's button as the last submitted item, since the popup attaches to that. The entries
// only queue actions, so the notes stay unchanged while the caller's loop still holds references
// to them.
void note_context_menu(App& app, bool in_trash, const fs::path& path, bool pinned) {
    if (!ImGui::BeginPopupContextItem("note_ctx")) return;
    if (in_trash) {
        if (ImGui::MenuItem("Wiederherstellen")) app.actions.push_back(action::RestoreNote{path});
        if (ImGui::MenuItem("Endgültig löschen")) app.actions.push_back(action::DeleteNotePermanently{path});
    } else {
        if (ImGui::MenuItem(pinned ? "📌 Loslösen" : "📌 Anheften")) app.actions.push_back(action::TogglePin{path});
        if (ImGui::MenuItem("🗄 Archivieren / zurückholen")) app.actions.push_back(action::ToggleArchive{path});
        if (ImGui::MenuItem("📋 Als Markdown kopieren")) app.actions.push_back(action::CopyAsMarkdown{path});
        if (ImGui::MenuItem("📂 Im Explorer zeigen")) app.actions.push_back(action::ShowInExplorer{path});
        ImGui::Separator();
        if (ImGui::MenuItem("🗑 In den Papierkorb")) app.actions.push_back(action::TrashNote{path});
    }
    ImGui::EndPopup();
}

void empty_list_label(App& app) {
    ImGui::Dummy(ImVec2(0, 40));
    const char* text = app.search_query.empty() ? "Keine Notizen" : "Keine Treffer";
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    const ImVec2 ts = text_size(FontFamily::Proportional, 15.0f, text);
    paint_text(ImGui::GetWindowDrawList(), FontFamily::Proportional, 15.0f, ImVec2(at.x + avail * 0.5f, at.y),
               app.palette.list_muted, text, 0.5f, 0.0f);
    // Text painted on the draw list takes no layout space, so an item of its height is added.
    ImGui::Dummy(ImVec2(1, ts.y));
}

}  // namespace

// Repeats the labels and order of note_context_menu as plain data; a change to one has to be made
// in the other as well.
std::vector<std::string> note_context_entries(bool in_trash, bool pinned) {
    if (in_trash) return {"Wiederherstellen", "Endgültig löschen"};
    return {pinned ? "📌 Loslösen" : "📌 Anheften", "🗄 Archivieren / zurückholen", "📋 Als Markdown kopieren",
            "📂 Im Explorer zeigen", "", "🗑 In den Papierkorb"};
}

std::string note_date_text(TimePoint t, TimePoint now) {
    const auto d = std::chrono::duration_cast<std::chrono::seconds>(now - t).count();
    // Whole seconds, rounded toward zero. A time slightly ahead of now still counts as 0, while
    // one a second or more ahead is negative and falls through to the calendar checks.
    if (d >= 0 && d <= 89) return "Gerade eben";
    const std::tm tt = local_tm(t);
    const std::tm tn = local_tm(now);
    if (tt.tm_year == tn.tm_year && tt.tm_yday == tn.tm_yday) return "Heute, " + format_local(t, "%H:%M");
    // mktime turns day 0 of a month into the last day of the month before and fills in tm_yday, so
    // on 1 January this gives 31 December of the previous year. Noon and an undecided daylight
    // saving flag keep a clock change from shifting the date.
    std::tm yesterday = tn;
    yesterday.tm_mday -= 1;
    yesterday.tm_hour = 12;
    yesterday.tm_isdst = -1;
    std::mktime(&yesterday);
    if (tt.tm_year == yesterday.tm_year && tt.tm_yday == yesterday.tm_yday) return "Gestern";
    std::string out = std::to_string(tt.tm_mday) + ". " + std::string(german_month_abbrev(tt.tm_mon + 1));
    // tm_year counts from 1900, so 123 is written as 2023. The year is left out when it is the
    // current one.
    if (tt.tm_year != tn.tm_year) out += " " + std::to_string(tt.tm_year + 1900);
    return out;
}

// The entries of visible index both the vault's notes and the facts of the list index, so these
// have to be in step when this is called. It belongs inside the scrolling child, whose scroll
// position decides which rows are drawn.
void note_list_body(App& app, const std::vector<std::size_t>& visible) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    if (visible.empty() || !app.vault) {
        empty_list_label(app);
        ImGui::Dummy(ImVec2(0, 30));
        ImGui::PopStyleVar();
        return;
    }
    ListIndex& ix = *app.list_index;
    const ThemePalette& pal = app.palette;
    const VaultSettings& st = app.vault->settings;
    const bool previews = st.show_previews;
    const bool thumbnails = st.show_thumbnails;
    const bool by_created = st.sort_by == "created";
    const RowMetrics m = metrics();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float L = origin.x;
    const float W = std::max(60.0f, ImGui::GetContentRegionAvail().x);
    // Leaves 26 on the left and 18 on the right: a width of 300 gives 256 for text. As W is at
    // least 60, inner never falls below 16.
    const float inner = W - 44.0f;
    // Row heights are known for rows laid out before at this width; others are
    // estimated from the full two-row preview until they come into view.
    const std::uint64_t layout_key = (static_cast<std::uint64_t>(std::lround(inner * 4)) << 1) ^ (previews ? 1 : 0) ^
                                     (font_generation() << 24);
    if (ix.row_layout_key != layout_key) {
        ix.row_layout_key = layout_key;
        // Only the row counts are dropped. The preview text and thumbnail source in RowText do not
        // depend on the width and are used again.
        for (NoteFacts& f : ix.facts) f.preview_rows.reset();
    }
    const float view_top = ImGui::GetScrollY();
    const float view_bottom = view_top + ImGui::GetWindowHeight();
    const float estimate = row_height(m, previews ? 2 : 0);
    const TimePoint now = Clock::now();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The rows' tops, kept while the list and the rows' heights stay, so
    // that only the rows in view are looked at.
    RowTops& rt = ix.row_tops;
    if (rt.layout_key != layout_key || rt.thumbnails != thumbnails || rt.heights.size() != ix.facts.size()) {
        // A height of -1 marks one not worked out yet; height_of fills it in on first use.
        rt.heights.assign(ix.facts.size(), -1.0f);
        rt.layout_key = layout_key;
        rt.thumbnails = thumbnails;
        rt.valid = false;
    }
    const auto height_of = [&](std::size_t i) {
        float& h = rt.heights[i];
        if (h < 0) {
            const NoteFacts& f = ix.facts[i];
            // A row laid out before uses its real number of preview rows, any other the estimate.
            // The thumbnail block counts only if the row showed a picture when last drawn.
            h = (f.preview_rows ? row_height(m, *f.preview_rows) : estimate) +
                (thumbnails && f.thumbnail_shown ? kThumbBlock : 0.0f);
        }
        return h;
    };
    const auto lay_out_tops = [&] {
        // One entry more than there are rows, the last being the full height. Heights of 57, 101
        // and 57 give tops of 0, 57, 158 and 215.
        rt.tops.resize(visible.size() + 1);
        float top = 0;
        for (std::size_t k = 0; k < visible.size(); ++k) {
            rt.tops[k] = top;
            top += height_of(visible[k]);
        }
        rt.tops[visible.size()] = top;
        rt.visible_version = ix.visible_version;
        rt.valid = true;
    };
    if (!rt.valid || rt.visible_version != ix.visible_version || rt.tops.size() != visible.size() + 1) lay_out_tops();
    // The first row that reaches into the view.
    std::size_t first =
        static_cast<std::size_t>(std::lower_bound(rt.tops.begin() + 1, rt.tops.end(), view_top) - (rt.tops.begin() + 1));
    bool heights_changed = false;
    std::vector<std::size_t> drawn;
    // The search above runs over the rows' bottoms. With tops 0, 57, 158 and 215 and a scroll of
    // 100, the first bottom at or past 100 is 158, so first is 1 and y starts at 57.
    float y = first < visible.size() ? rt.tops[first] : rt.tops.back();
    for (std::size_t k = first; k < visible.size() && y <= view_bottom; ++k) {
        const std::size_t i = visible[k];
        NoteFacts& f = ix.facts[i];
        const Note& note = app.vault->notes[i];
        // Lay the row out once for this width.
        if (!f.row) {
            f.row = std::make_unique<RowText>();
            f.row->thumbnail_source = thumbnail_path(app, i);
            if (previews) f.row->preview = note.preview(160);
            // The count may be left over from strings dropped earlier. Clearing it makes the next
            // block build the rows and the title again.
            f.preview_rows.reset();
            // A row whose facts were derived again may still be queued.
            if (std::find(ix.rows_with_text.begin(), ix.rows_with_text.end(), i) == ix.rows_with_text.end())
                ix.rows_with_text.push_back(i);
        }
        RowText& text = *f.row;
        if (!f.preview_rows) {
            text.rows.clear();
            if (previews) {
                // The strings may date from a time when previews were off, so the preview is
                // fetched here if it is missing.
                if (text.preview.empty()) text.preview = note.preview(160);
                text.rows = preview_rows(text.preview, inner);
            }
            text.fitted_title = fit_with_ellipsis(font_for(FontFamily::Bold, kTitleSize), kTitleSize, f.title, inner, false);
            f.preview_rows = text.rows.size();
        }
        drawn.push_back(i);
        const std::vector<std::string>& rows = text.rows;
        // The thumbnail, once it is ready; until then the row has none.
        std::optional<Texture> thumb;
        if (thumbnails && text.thumbnail_source) thumb = app.thumbnails.find(*text.thumbnail_source);
        f.thumbnail_shown = thumb.has_value();
        const float h = row_height(m, rows.size()) + (thumb ? kThumbBlock : 0.0f);
        // The tops stay as they are during the loop. The rows below still line up in this frame,
        // because y moves on by the height just measured.
        if (h != rt.heights[i]) {
            rt.heights[i] = h;
            heights_changed = true;
        }
        const float T = origin.y + y, B = T + h;
        const fs::path path = note.path;
        const bool selected = app.selected_note_path && same_path(*app.selected_note_path, path);
        ImGui::SetCursorScreenPos(ImVec2(L, T));
        ImGui::PushID("note_item");
        // The ID comes from the path and not the index, so a press or an open menu stays with its
        // note when the list is reordered.
        ImGui::PushID(path.native().data(), path.native().data() + path.native().size());
        // A click counts on release, and not when the press became a drag.
        const bool clicked = ImGui::InvisibleButton("##row", ImVec2(W, h));
        const bool hovered = ImGui::IsItemHovered();
        if (selected) {
            dl->AddRectFilled(ImVec2(L + 8, T + 2), ImVec2(L + W - 8, B - 2), im_color(pal.hover_bg), 8);
            dl->AddRectFilled(ImVec2(L + 8, T + 2), ImVec2(L + 12, B - 2), im_color(pal.accent), 8,
                              ImDrawFlags_RoundCornersLeft);
        } else if (hovered) {
            dl->AddRectFilled(ImVec2(L + 8, T + 2), ImVec2(L + W - 8, B - 2), im_color(color_at(pal.hover_bg, 0.6f)), 8);
        }
        if (!selected && k + 1 != visible.size())
            dl->AddLine(ImVec2(L + 26, B), ImVec2(L + W - 18, B), im_color(pal.list_separator), 1.0f);
        // Content.
        float cy = T + 12;
        paint_text(dl, FontFamily::Bold, kTitleSize, ImVec2(L + 26, cy), pal.list_title, text.fitted_title);
        cy += m.title_h + 4;
        if (!rows.empty()) {
            for (const std::string& r : rows) {
                paint_text(dl, FontFamily::Proportional, kPreviewSize,
                           ImVec2(L + 26, cy + (kPreviewLine - text_size(FontFamily::Proportional, kPreviewSize, "A").y) * 0.5f),
                           pal.list_muted, r);
                cy += kPreviewLine;
            }
            cy += 4;
        }
        if (thumb) {
            const ImVec2 a(L + 26, cy + 4), b(L + 26 + kThumbnailWidth, cy + 4 + kThumbnailHeight);
            const UvRect uv = centre_crop(static_cast<float>(thumb->width), static_cast<float>(thumb->height),
                                          kThumbnailWidth, kThumbnailHeight);
            dl->AddImageRounded(thumb->id, a, b, ImVec2(uv.u0, uv.v0), ImVec2(uv.u1, uv.v1), IM_COL32_WHITE, 6.0f);
            cy += kThumbBlock;
        }
        float mx = L + 26;
        const float my = cy + m.meta_h * 0.5f;
        if (f.pinned) {
            paint_text(dl, FontFamily::Proportional, 11.5f, ImVec2(mx, my), pal.accent, "📌", 0, 0.5f);
            mx += text_size(FontFamily::Proportional, 11.5f, "📌").x + 4;
        }
        if (note.in_trash) {
            paint_text(dl, FontFamily::Proportional, 11.5f, ImVec2(mx, my), pal.list_muted, "🗑", 0, 0.5f);
            mx += text_size(FontFamily::Proportional, 11.5f, "🗑").x + 4;
        }
        // The date shown is the creation time when the list is sorted by it, and the time of the
        // last change otherwise.
        paint_text(dl, FontFamily::Proportional, kMetaSize, ImVec2(mx, my), pal.list_muted,
                   note_date_text(by_created ? note.created : note.modified, now), 0, 0.5f);
        drag_source(DragItem{DragItem::Kind::Note, path, {}});
        if (clicked) app.actions.push_back(action::OpenNote{path});
        // No other item may come between the row's button and this call, or the menu would open
        // for that item instead.
        note_context_menu(app, note.in_trash, path, f.pinned);
        ImGui::PopID();
        ImGui::PopID();
        y += h;
    }
    if (heights_changed) lay_out_tops();
    // The texts of rows long out of view go; their heights stay known.
    constexpr std::size_t kRowsWithText = 256;
    for (std::size_t excess = ix.rows_with_text.size() > kRowsWithText ? ix.rows_with_text.size() - kRowsWithText : 0;
         excess > 0; --excess) {
        // The number of steps is fixed beforehand, so the loop ends even if every row it meets is
        // in view and goes back into the queue. With 300 queued rows, 44 are looked at. The bounds
        // check below covers indexes queued when the list was longer.
        const std::size_t i = ix.rows_with_text.front();
        ix.rows_with_text.pop_front();
        if (std::find(drawn.begin(), drawn.end(), i) != drawn.end())
            ix.rows_with_text.push_back(i);  // in view: it stays
        else if (i < ix.facts.size())
            ix.facts[i].row.reset();
    }
    // The cursor goes to the end of all rows, drawn or not, so that the scroll range covers the
    // whole list.
    ImGui::SetCursorScreenPos(ImVec2(L, origin.y + rt.tops.back()));
    ImGui::Dummy(ImVec2(W, 30));
    ImGui::PopStyleVar();
}

}  // namespace qv
