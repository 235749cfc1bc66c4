/*
 * Turns four built-in colour tables into palettes and writes a palette into Dear ImGui's style. A
 * table is a list of 25 hex colours that make_palette hands out to roles by position;
 * theme_palettes builds the four once and palette_for_theme copies one out by id. The alpha
 * helpers scale premultiplied 8-bit values and then go back to straight colours for Dear ImGui.
 * apply_theme_style picks the context and leaves the work to ThemePalette::style_into, which
 * starts from a stock style and overwrites colours, radii and spacing.
 */
#include "app/theme.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Rounds half up and clamps to a byte: 127.5 gives 128, -3 gives 0 and 300 gives 255. The range is
// checked before the cast because converting a float that does not fit the integer type is
// undefined.
std::uint8_t round_channel(float v) {
    float r = std::floor(v + 0.5f);
    // Comparisons with NaN are false, so the negation catches it here; `r <= 0` would let it
    // through to the cast.
    if (!(r > 0.0f)) return 0;  // also NaN
    if (r >= 255.0f) return 255;
    return static_cast<std::uint8_t>(r);
}

// Scales the colour channels by alpha / 255 and keeps alpha: {200, 100, 0, 128} becomes {100, 50,
// 0, 128}.
Rgba premultiply(Rgba c) {
    if (c.a == 255) return c;
    float a = static_cast<float>(c.a) / 255.0f;
    return Rgba{round_channel(c.r * a), round_channel(c.g * a), round_channel(c.b * a), c.a};
}

ThemePalette make_palette(const char* id, const char* name, bool dark, const std::array<std::uint32_t, 25>& c) {
    ThemePalette p;
    p.id = id;
    p.name = name;
    p.dark = dark;
    // The order here gives the tables in build_palettes their meaning: c[0] is the sidebar
    // background, c[14] the accent (0xDB4F4F in the light theme). Moving an entry recolours all
    // four themes.
    Rgba* roles[] = {&p.sidebar_bg, &p.sidebar_text, &p.sidebar_muted, &p.sidebar_selected_bg,
                     &p.sidebar_selected_text, &p.list_bg, &p.hover_bg, &p.list_title,
                     &p.list_muted, &p.list_separator, &p.editor_bg, &p.text,
                     &p.muted_text, &p.strong_text, &p.accent, &p.code_bg,
                     &p.highlight_bg, &p.tag_bg, &p.tag_text, &p.quote_text,
                     &p.border, &p.faint_bg, &p.widget_bg, &p.icon,
                     &p.accent_soft};
    // The loop is bounded by c, so `roles` must hold at least as many pointers as the table has
    // colours.
    for (std::size_t i = 0; i < c.size(); ++i) *roles[i] = rgb_hex(c[i]);
    return p;
}

// The order of the array matters too: palette_for_theme picks by fixed index, from 0 for light to
// 3 for graphite.
std::array<ThemePalette, 4> build_palettes() {
    return {
        make_palette("light", "Hell", false,
                     {0x2E3034, 0xE6E6E7, 0x9A9CA1, 0x45474C, 0xFFFFFF, 0xFFFFFF, 0xF1F1F2, 0x2F2F31, 0x8E8E93,
                      0xE9E9EB, 0xFFFFFF, 0x353538, 0xA3A3A8, 0x2B2B2D, 0xDB4F4F, 0xF2F2F4, 0xFBF1A0, 0xEEEEF0,
                      0x5C5C61, 0x6C6C71, 0xDDDDE0, 0xF5F5F6, 0xF6F6F7, 0x8E8E93, 0xFBE3E3}),
        make_palette("sepia", "Sepia", false,
                     {0x3A3631, 0xEDE6DA, 0xA59C8E, 0x55504A, 0xFFFFFF, 0xF6F2E7, 0xEAE3D2, 0x3B3631, 0x948B7E,
                      0xE5DECD, 0xFCF9F1, 0x3E3933, 0xA39A8C, 0x2F2A25, 0xE07A2E, 0xEFE8D8, 0xF4EB8A, 0xECE4D2,
                      0x5E564C, 0x6E665B, 0xE0D8C5, 0xF1EBDD, 0xF3EEE2, 0x8E8577, 0xF6DFC6}),
        make_palette("dark", "Dunkel", true,
                     {0x232428, 0xD8D9DC, 0x8A8C92, 0x8E3D5C, 0xFFFFFF, 0x2A2B30, 0x36373D, 0xE6E6E8, 0x8D8F95,
                      0x3A3B41, 0x2F3035, 0xDCDCDE, 0x7F8187, 0x7BD389, 0x7BD389, 0x3B3D44, 0x5A5520, 0x3E4047,
                      0xC9CACE, 0xB5B6BA, 0x45474E, 0x383A40, 0x393A40, 0xA9ABB0, 0x3D5A44}),
        make_palette("graphite", "Graphit", true,
                     {0x1B1D21, 0xCFD3DA, 0x7D828C, 0x2F5D8C, 0xFFFFFF, 0x202328, 0x2C3038, 0xE2E5EA, 0x868B95,
                      0x30343B, 0x24272C, 0xD6D9DF, 0x777C86, 0x8CC2F2, 0x6AAEEA, 0x31353D, 0x4C4A24, 0x343943,
                      0xC4C9D2, 0xAAB0BA, 0x3A3F48, 0x2D3139, 0x30343C, 0x9DA3AE, 0x2D4A66}),
    };
}

}  // namespace

// Fades a straight colour by f and returns it premultiplied: {200, 100, 0, 255} at 0.5 gives {100,
// 50, 0, 128}. Bytes are rounded in premultiply and again here, and an f above 1 saturates at 255.
Rgba premultiplied_at(Rgba c, float f) {
    Rgba p = premultiply(c);
    return Rgba{round_channel(p.r * f), round_channel(p.g * f), round_channel(p.b * f), round_channel(p.a * f)};
}

Rgba straight_at(Rgba c, float f) {
    Rgba q = premultiplied_at(c, f);
    // There is no alpha to divide by; the colour is kept with zero alpha. A NaN factor ends here
    // too, as round_channel turns it into 0.
    if (q.a == 0) return Rgba{c.r, c.g, c.b, 0};
    // Fading changes only the alpha, so the original channels are returned exactly instead of
    // being recovered from rounded bytes.
    if (f <= 1.0f) return Rgba{c.r, c.g, c.b, q.a};
    // Above 1 the alpha can stop at 255 while the channels still grow, so the colour itself
    // changes. {100, 100, 100, 128} at 3 is premultiplied to 50 and scaled to 150 with alpha 255,
    // which gives an opaque 150.
    float k = 255.0f / static_cast<float>(q.a);
    return Rgba{round_channel(q.r * k), round_channel(q.g * k), round_channel(q.b * k), q.a};
}

ImU32 to_imu32(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

ImVec4 to_imvec4(Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

ImU32 imu32_at(Rgba c, float f) { return to_imu32(straight_at(c, f)); }

// Keeps the order of `roles` in make_palette, so a new role belongs in both lists. With too few
// entries this still compiles and the last colours are merely value-initialised.
std::array<Rgba, theme_color_count> palette_colors(const ThemePalette& p) {
    return {p.sidebar_bg, p.sidebar_text, p.sidebar_muted, p.sidebar_selected_bg, p.sidebar_selected_text,
            p.list_bg,    p.hover_bg,     p.list_title,    p.list_muted,          p.list_separator,
            p.editor_bg,  p.text,         p.muted_text,    p.strong_text,         p.accent,
            p.code_bg,    p.highlight_bg, p.tag_bg,        p.tag_text,            p.quote_text,
            p.border,     p.faint_bg,     p.widget_bg,     p.icon,                p.accent_soft};
}

const std::array<ThemePalette, 4>& theme_palettes() {
    // Built on the first call; C++ makes this initialisation thread-safe, and the returned
    // reference stays valid until the program exits.
    static const std::array<ThemePalette, 4> palettes = build_palettes();
    return palettes;
}

// Matches the id exactly, case included; an unknown or empty one gets the light palette. The
// result is a copy, so changing it leaves the shared table alone.
ThemePalette palette_for_theme(std::string_view theme) {
    const auto& all = theme_palettes();
    if (theme == "sepia") return all[1];
    if (theme == "dark") return all[2];
    if (theme == "graphite") return all[3];
    return all[0];
}

TextStyleFont text_style_font(TextStyle style) {
    switch (style) {
        case TextStyle::Small: return {FontFamily::Proportional, 12.5f};
        case TextStyle::Body: return {FontFamily::Proportional, 15.0f};
        case TextStyle::Button: return {FontFamily::Proportional, 14.5f};
        case TextStyle::Heading: return {FontFamily::Bold, 20.0f};
        case TextStyle::Monospace: return {FontFamily::Monospace, 14.0f};
    }
    // Reached by a value the switch does not list, which is then set like body text.
    return {FontFamily::Proportional, 15.0f};
}

void ThemePalette::style_into(ImGuiStyle& style) const {
    // Starting from a fresh style makes the result depend on the palette alone: nothing of the
    // theme before it lingers, nor any scaling applied to the old style.
    style = ImGuiStyle();
    // Fills in the colours not set below, such as the scrollbar's, to suit a light or dark ground.
    // It has to come before the `set` calls, which it would otherwise overwrite.
    if (dark)
        ImGui::StyleColorsDark(&style);
    else
        ImGui::StyleColorsLight(&style);
    ImVec4* col = style.Colors;
    auto set = [&](ImGuiCol idx, Rgba c) { col[idx] = to_imvec4(c); };

    // Window and panel fill, window outline.
    set(ImGuiCol_WindowBg, editor_bg);
    set(ImGuiCol_ChildBg, editor_bg);
    set(ImGuiCol_PopupBg, editor_bg);
    set(ImGuiCol_MenuBarBg, editor_bg);
    set(ImGuiCol_TitleBg, editor_bg);
    set(ImGuiCol_TitleBgActive, editor_bg);
    set(ImGuiCol_TitleBgCollapsed, editor_bg);
    set(ImGuiCol_Border, border);
    col[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    style.WindowBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;

    // Sunken areas (text fields, check boxes, sliders) and striped rows.
    set(ImGuiCol_FrameBg, code_bg);
    set(ImGuiCol_FrameBgHovered, hover_bg);
    set(ImGuiCol_FrameBgActive, code_bg);
    set(ImGuiCol_TableRowBgAlt, faint_bg);
    // Transparent, so that the window fill shows through and only every second row is tinted.
    col[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
    set(ImGuiCol_TableHeaderBg, faint_bg);
    set(ImGuiCol_TableBorderStrong, border);
    set(ImGuiCol_TableBorderLight, border);

    // Selection, links, drop targets and the keyboard highlight in the accent.
    set(ImGuiCol_TextSelectedBg, straight_at(accent, selection_fill_factor));
    set(ImGuiCol_DragDropTarget, accent);
    set(ImGuiCol_NavCursor, accent);
    set(ImGuiCol_CheckMark, accent);
    set(ImGuiCol_SliderGrab, accent);
    set(ImGuiCol_SliderGrabActive, accent);

    // Corner radii: windows 10, menus 8, interactive widgets 6.
    style.WindowRounding = 10.0f;
    style.PopupRounding = 8.0f;
    style.FrameRounding = 6.0f;
    style.GrabRounding = 6.0f;
    style.TabRounding = 6.0f;

    // Labels and separators; idle, hovered and pressed widgets.
    set(ImGuiCol_Text, text);
    set(ImGuiCol_TextDisabled, muted_text);
    set(ImGuiCol_Separator, border);
    set(ImGuiCol_SeparatorHovered, accent);
    set(ImGuiCol_SeparatorActive, accent);
    set(ImGuiCol_Button, widget_bg);
    set(ImGuiCol_ButtonHovered, hover_bg);
    set(ImGuiCol_ButtonActive, straight_at(accent, pressed_fill_factor));
    set(ImGuiCol_Header, hover_bg);
    set(ImGuiCol_HeaderHovered, hover_bg);
    set(ImGuiCol_HeaderActive, straight_at(accent, pressed_fill_factor));
    set(ImGuiCol_Tab, widget_bg);
    set(ImGuiCol_TabHovered, hover_bg);
    set(ImGuiCol_TabSelected, hover_bg);
    set(ImGuiCol_TabDimmed, widget_bg);
    set(ImGuiCol_TabDimmedSelected, hover_bg);
    set(ImGuiCol_ResizeGrip, border);
    set(ImGuiCol_ResizeGripHovered, straight_at(accent, pressed_fill_factor));
    set(ImGuiCol_ResizeGripActive, accent);
    // Labels are never selectable with the pointer in Dear ImGui: nothing to set.

    // Spacing 8 x 6; button padding 10 x 5. Dear ImGui has no minimum widget
    // height, so the vertical padding grows until body-size text gives the
    // 26-point interactive height.
    style.ItemSpacing = ImVec2(8.0f, 6.0f);
    float body = text_style_font(TextStyle::Body).size;
    // A framed widget is as tall as its text plus twice this padding. For 15-point body text, (26
    // - 15) / 2 = 5.5 wins over the minimum of 5; at 17 points it would be 4.5 and the minimum
    // would hold.
    style.FramePadding = ImVec2(10.0f, std::max(5.0f, (interact_height - body) * 0.5f));
}

// The style belongs to a context, so `ctx` is made current for the call and the previous one put
// back. With a null `ctx` the current context is styled, and there must be one.
void apply_theme_style(ImGuiContext* ctx, const ThemePalette& palette) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (ctx) ImGui::SetCurrentContext(ctx);
    palette.style_into(ImGui::GetStyle());
    if (ctx) ImGui::SetCurrentContext(previous);
}

}  // namespace qv
