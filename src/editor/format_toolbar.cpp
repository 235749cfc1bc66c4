/*
 * Draws the editor's format bar with ImGui and collects what was clicked. format_toolbar opens a
 * transparent window in the panel and paints shadow and frame, then format_toolbar_area lays out
 * the row built by format_toolbar_ui. Both plain buttons and menu buttons go through
 * frameless_button; a menu button also runs a contents function inside a popup. The code holds no
 * state of its own between frames: which button is pressed and which popup is open lives in ImGui,
 * under ids that must stay stable.
 */
#include "editor/format_toolbar.hpp"

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"
#include "editor/text_layout.hpp"

namespace qv {

namespace {

constexpr float kMarginX = 10.0f, kMarginY = 6.0f, kRounding = 10.0f, kItemGap = 2.0f;


struct ButtonResult {
    bool clicked = false;
    ImRect rect;
};

// A frameless button: a hover fill as the toolkit draws it, the label centred.
ButtonResult frameless_button(Rgba color, const ToolbarLabel& label, std::string_view hover_text, ImVec2 min_size) {
    ImFont* font = font_for(label.family, label.size);
    const char* b = label.text.data();
    const char* e = b + label.text.size();
    // With no font the text counts as 0 wide and one size high, so the button still gets a valid
    // area and can be clicked; only its text is skipped further down.
    const ImVec2 extent = font ? font->CalcTextSizeA(label.size, FLT_MAX, 0.0f, b, e) : ImVec2(0.0f, label.size);
    // Adds 6 points left and right and 3 above and below, but never goes under min_size: a text 30
    // wide makes a button 42 wide, while one 10 wide stays at a minimum of 34.
    const ImVec2 size(std::max(min_size.x, extent.x + 12.0f), std::max(min_size.y, extent.y + 6.0f));

    // The button's own id is the same "##tb" each time, so the hover text tells the buttons apart.
    // Two buttons with equal hover texts in one window would share an id and clash.
    ImGui::PushID(hover_text.data(), hover_text.data() + hover_text.size());
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ButtonResult r;
    r.clicked = ImGui::InvisibleButton("##tb", size, ImGuiButtonFlags_MouseButtonLeft);
    r.rect = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    // Both queries refer to the item submitted last, so they must run before another item is
    // added.
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImGui::PopID();

    ImDrawList* dl = ImGui::GetWindowDrawList();
    // `held` stays true while the mouse button is down, even when the pointer has been dragged
    // off, so the pressed fill remains until release.
    if (hovered || held)
        dl->AddRectFilled(r.rect.Min, r.rect.Max, ImGui::GetColorU32(held ? ImGuiCol_ButtonActive : ImGuiCol_ButtonHovered),
                          ImGui::GetStyle().FrameRounding);
    // Rounded down to whole coordinates so that the centred glyphs stay sharp.
    const ImVec2 at(std::floor(pos.x + 0.5f * (size.x - extent.x)), std::floor(pos.y + 0.5f * (size.y - extent.y)));
    const ImU32 col = to_im_color(color);
    if (font) dl->AddText(font, label.size, at, col, b, e);
    if (label.struck) {
        // The stroke sits a little below the middle of the text: with the text at y 100 and 15
        // high, floor(108.25) + 0.5 gives 108.5. It sticks out 1 point on both sides.
        const float y = std::floor(at.y + 0.55f * extent.y) + 0.5f;
        dl->AddLine(ImVec2(at.x - 1.0f, y), ImVec2(at.x + extent.x + 1.0f, y), col, 1.0f);
    }
    if (hovered) show_hover_text(hover_text);
    return r;
}

// A menu button: its drop-down opens directly below it, or above it when the
// window has no room below (the bar sits at the bottom of the window).
void menu_button(Rgba color, const ToolbarLabel& label, std::string_view hover_text, ImVec2 min_size,
                 const char* popup_id, int entries, void (*contents)(std::vector<Action>&),
                 std::vector<Action>& actions) {
    const ButtonResult r = frameless_button(color, label, hover_text, min_size);
    // frameless_button has already popped its id, so OpenPopup, IsPopupOpen and BeginPopup all
    // resolve popup_id in the same id scope. The popup counts as open at once, which lets the menu
    // appear in the frame of the click.
    if (r.clicked) ImGui::OpenPopup(popup_id);
    if (!ImGui::IsPopupOpen(popup_id)) return;
    // The menu's height from its entries, so that it opens in the right place
    // in its first frame already, before the toolkit has measured it.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rows = static_cast<float>(entries);
    // `entries` must equal the number of entries `contents` draws, or a menu opened upwards is
    // misplaced. Four entries with font size 16, spacing 4, padding 8 and border 1 give 64 + 12 +
    // 16 + 2 = 94.
    const float height = rows * ImGui::GetFontSize() + (rows - 1.0f) * style.ItemSpacing.y +
                         2.0f * style.WindowPadding.y + 2.0f * style.PopupBorderSize;
    ImVec2 pos(r.rect.Min.x, r.rect.Max.y);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Opening upwards stops at the top of the viewport, so in a very low window the menu may cover
    // its button rather than start off screen.
    if (pos.y + height > vp->Pos.y + vp->Size.y) pos.y = std::max(vp->Pos.y, r.rect.Min.y - height);
    ImGui::SetNextWindowPos(pos);
    if (ImGui::BeginPopup(popup_id)) {
        contents(actions);
        ImGui::EndPopup();
    }
}

bool menu_entry(const char* label) { return ImGui::MenuItem(label); }

// `level` matters for headings, where 0 stands for normal text; the other callers leave it at 0.
void push_format(std::vector<Action>& actions, FormatOp::Kind kind, unsigned level = 0) {
    actions.push_back(action::Format{FormatOp{kind, level}});
}

}  // namespace

// A panel 400 wide gives 380, one 900 wide gives 480. Below 20 the result is negative, which
// format_toolbar catches before it opens a window.
float format_toolbar_width(float panel_width) { return std::min(panel_width - 20.0f, 480.0f); }

int format_toolbar_shadow_alpha(bool dark) { return dark ? 90 : 28; }

bool toolbar_icon_button(Rgba color, const ToolbarLabel& label, std::string_view hover_text) {
    return frameless_button(color, label, hover_text, ImVec2(34.0f, 30.0f)).clicked;
}

void heading_menu(std::vector<Action>& actions) {
    using K = FormatOp::Kind;
    if (menu_entry("Überschrift 1")) push_format(actions, K::Heading, 1);
    if (menu_entry("Überschrift 2")) push_format(actions, K::Heading, 2);
    if (menu_entry("Überschrift 3")) push_format(actions, K::Heading, 3);
    if (menu_entry("Normaler Text")) push_format(actions, K::Heading, 0);
}

void insert_menu(std::vector<Action>& actions) {
    using K = FormatOp::Kind;
    if (menu_entry("\u2022 Aufzählung")) push_format(actions, K::BulletList);
    if (menu_entry("1. Nummerierte Liste")) push_format(actions, K::NumberedList);
    if (menu_entry("\u275D Zitat")) push_format(actions, K::Quote);
    if (menu_entry("\u2014 Trennlinie")) push_format(actions, K::HorizontalRule);
    if (menu_entry("\u25C8 Mermaid-Diagramm (Beispiel)")) push_format(actions, K::MermaidExample);
}

void image_menu(std::vector<Action>& actions) {
    if (menu_entry("Aus Datei…")) actions.push_back(action::InsertImageFromFile{});
    if (menu_entry("Aus Zwischenablage (Strg+V)")) actions.push_back(action::InsertImageFromClipboard{});
}

void image_context_menu(std::optional<std::size_t>& pending_removal, std::size_t index, std::vector<Action>& actions,
                        const std::filesystem::path& image_path) {
    // Unlike the other entries this one pushes no action; it only leaves the index for the caller.
    if (menu_entry("Bild aus Notiz entfernen")) pending_removal = index;
    if (menu_entry("Im Explorer zeigen")) actions.push_back(action::ShowInExplorer{image_path});
}

void format_toolbar_ui(Rgba icon, std::vector<Action>& actions) {
    using K = FormatOp::Kind;
    // Must be called between two items, because ImGui otherwise starts a new line after each one.
    const auto next = [](float space = kItemGap) { ImGui::SameLine(0.0f, space); };
    constexpr float gap = kItemGap;

    menu_button(icon, {"H \u23F7", FontFamily::Bold, 15.0f}, "Überschrift", ImVec2(40.0f, 30.0f), "heading_menu", 4,
                heading_menu, actions);
    next();
    if (toolbar_icon_button(icon, {"\u2611", FontFamily::Proportional, 17.0f}, "Aufgabe")) push_format(actions, K::Task);
    next();
    menu_button(icon, {"\u2630 \u23F7", FontFamily::Proportional, 15.0f}, "Liste", ImVec2(40.0f, 30.0f), "insert_menu", 5,
                insert_menu, actions);
    // A wider gap of 2 + 8 + 2 = 12 points sets the groups of buttons apart.
    next(gap + 8.0f + gap);
    if (toolbar_icon_button(icon, {"B", FontFamily::Bold, 16.0f}, "Fett (Strg+B)")) push_format(actions, K::Bold);
    next();
    if (toolbar_icon_button(icon, {"I", FontFamily::Italic, 16.0f}, "Kursiv (Strg+I)")) push_format(actions, K::Italic);
    next();
    if (toolbar_icon_button(icon, {"\U0001F58A", FontFamily::Proportional, 15.0f}, "Markieren (Strg+Shift+H)"))
        push_format(actions, K::Highlight);
    next();
    if (toolbar_icon_button(icon, {"S", FontFamily::Proportional, 15.0f, true}, "Durchstreichen"))
        push_format(actions, K::Strikethrough);
    next(gap + 8.0f + gap);
    if (toolbar_icon_button(icon, {"\U0001F517", FontFamily::Proportional, 15.0f}, "Link (Strg+K)"))
        push_format(actions, K::Link);
    next();
    if (toolbar_icon_button(icon, {"\u25A6", FontFamily::Proportional, 17.0f}, "Tabelle einfügen"))
        push_format(actions, K::Table);
    next();
    menu_button(icon, {"\U0001F5BC", FontFamily::Proportional, 16.0f}, "Bild einfügen", ImVec2(34.0f, 30.0f),
                "image_menu", 2, image_menu, actions);
    next();
    if (toolbar_icon_button(icon, {"</>", FontFamily::Proportional, 13.0f},
                            "Code: markierter Text inline, sonst Codeblock"))
        push_format(actions, K::Code);
}

void format_toolbar_area(float width, Rgba icon, std::vector<Action>& actions) {
    const float content = std::max(width - 2.0f * kMarginX, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kItemGap, ImGui::GetStyle().ItemSpacing.y));
    // The group turns the whole row into one item, which is what makes its width measurable after
    // EndGroup.
    ImGui::BeginGroup();
    format_toolbar_ui(icon, actions);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    // The row takes the whole content width, however wide its items are.
    const float used = ImGui::GetItemRectSize().x;
    if (used < content) {
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::Dummy(ImVec2(content - used, 1.0f));
    }
}

float format_toolbar_top(const ImRect& panel) { return panel.Max.y - 64.0f; }

void format_toolbar(const ImRect& panel, const FormatToolbarColors& colors, std::vector<Action>& actions) {
    const float width = format_toolbar_width(panel.GetWidth());
    // At this width the margins leave no room for content. A panel of 40 points gives a width of
    // 20 and so no bar at all.
    if (width <= 2.0f * kMarginX) return;
    const ImVec2 pos(std::floor(0.5f * (panel.Min.x + panel.Max.x) - 0.5f * width), format_toolbar_top(panel));
    ImGui::SetNextWindowPos(pos);
    // A height of 0 lets ImGui fit the window to its content; the width stays fixed.
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kMarginX, kMarginY));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kRounding);
    // The style's usual minimum size could make a narrow bar larger than the width computed above.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    // Transparent, since the frame and its shadow are painted by hand below.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    const bool shown = ImGui::Begin("format_toolbar", nullptr, flags);
    ImGui::PopStyleColor();
    // Begin has already taken these values. Popping them before the content is drawn gives the
    // drop-down menus their normal padding and border, which menu_button also reads from the style
    // for its height estimate.
    ImGui::PopStyleVar(4);
    if (shown) {
        // The frame is painted first into the bar's own draw list, the shadow outside the window's clip.
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        const ImRect r = window->Rect();
        ImDrawList* dl = window->DrawList;
        dl->PushClipRectFullScreen();
        // Offset (0, 3), blurred over 12 points: rings fading outwards.
        const int alpha = format_toolbar_shadow_alpha(colors.dark);
        constexpr int kRings = 6;
        for (int i = kRings; i >= 1; --i) {
            const float grow = 2.0f * static_cast<float>(i) - 1.0f;
            // The weights 1 to 6 add up to 21, so the stacked rings come to roughly the full alpha
            // next to the bar. With alpha 90 the outermost ring (grow 11) gets 90 * 1 / 21 = 4 and
            // the innermost (grow 1) gets 90 * 6 / 21 = 25.
            const int a = alpha * (kRings + 1 - i) / (kRings * (kRings + 1) / 2);
            dl->AddRectFilled(ImVec2(r.Min.x - grow, r.Min.y + 3.0f - grow), ImVec2(r.Max.x + grow, r.Max.y + 3.0f + grow),
                              IM_COL32(0, 0, 0, std::clamp(a, 1, 255)), kRounding + grow);
        }
        // Covers the middle of the shadow, so it has to follow the rings and precede the buttons.
        dl->AddRectFilled(r.Min, r.Max, to_im_color(colors.widget_bg), kRounding);
        dl->AddRect(r.Min, r.Max, to_im_color(colors.border), kRounding, 0, 1.0f);
        dl->PopClipRect();
        format_toolbar_area(width, colors.icon, actions);
    }
    // End is due even when Begin returned false.
    ImGui::End();
}

}  // namespace qv
