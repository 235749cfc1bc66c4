/*
 * Compares the four palettes with tables written out here, works the colour arithmetic through
 * known bytes, applies palettes to a Dear ImGui style and clicks through the swatch row. Palettes
 * are looked up by theme text, which falls back to light, and then handed to the style function,
 * whose result is read back from the current ImGui context. The style tests each need a context of
 * their own, while the menu test runs frames through a headless driver. Theme ids, palettes and
 * swatches share one order, so reordering one of them breaks several tests.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>

#include "app/headless.hpp"
#include "app/theme.hpp"
#include "app/theme_menu.hpp"

using namespace qv;

namespace {

// With no other context alive, CreateContext also makes the new one current, which is why
// ImGui::GetStyle() and a null context argument reach it. The destructor ends it, so no style
// carries over into the next test.
struct ImGuiScope {
    ImGuiContext* ctx = ImGui::CreateContext();
    ~ImGuiScope() { ImGui::DestroyContext(ctx); }
};

Rgba hex(std::uint32_t v) { return rgb_hex(v); }

// There is no tolerance: the style must hold exactly byte / 255.0f. Multiplying by a rounded 1/255
// instead can differ in the last bit and fail here.
bool same(const ImVec4& a, Rgba b) {
    return a.x == b.r / 255.0f && a.y == b.g / 255.0f && a.z == b.b / 255.0f && a.w == b.a / 255.0f;
}

}  // namespace

TEST(ThemePalette, FourPalettesWithTheirColours) {
    struct Row {
        const char* id;
        const char* name;
        bool dark;
        // sidebar_bg, sidebar_selected_bg, list_bg, hover_bg, editor_bg, text,
        // strong_text, accent, code_bg, highlight_bg, border, widget_bg, icon, accent_soft
        std::uint32_t c[14];
    };
    const Row rows[] = {
        {"light", "Hell", false,
         {0x2E3034, 0x45474C, 0xFFFFFF, 0xF1F1F2, 0xFFFFFF, 0x353538, 0x2B2B2D, 0xDB4F4F, 0xF2F2F4, 0xFBF1A0,
          0xDDDDE0, 0xF6F6F7, 0x8E8E93, 0xFBE3E3}},
        {"sepia", "Sepia", false,
         {0x3A3631, 0x55504A, 0xF6F2E7, 0xEAE3D2, 0xFCF9F1, 0x3E3933, 0x2F2A25, 0xE07A2E, 0xEFE8D8, 0xF4EB8A,
          0xE0D8C5, 0xF3EEE2, 0x8E8577, 0xF6DFC6}},
        {"dark", "Dunkel", true,
         {0x232428, 0x8E3D5C, 0x2A2B30, 0x36373D, 0x2F3035, 0xDCDCDE, 0x7BD389, 0x7BD389, 0x3B3D44, 0x5A5520,
          0x45474E, 0x393A40, 0xA9ABB0, 0x3D5A44}},
        {"graphite", "Graphit", true,
         {0x1B1D21, 0x2F5D8C, 0x202328, 0x2C3038, 0x24272C, 0xD6D9DF, 0x8CC2F2, 0x6AAEEA, 0x31353D, 0x4C4A24,
          0x3A3F48, 0x30343C, 0x9DA3AE, 0x2D4A66}},
    };
    // Stops the test on a wrong count, since the loop below indexes four palettes.
    ASSERT_EQ(theme_palettes().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.id);
        const ThemePalette& p = theme_palettes()[i];
        // Ids and palettes must stay in step by index; the click test below also takes
        // theme_ids[i] as the theme of swatch i.
        EXPECT_EQ(theme_ids[i], r.id);
        EXPECT_EQ(p.id, r.id);
        EXPECT_EQ(p.name, r.name);
        EXPECT_EQ(p.dark, r.dark);
        // Must follow the order of Row::c, because the two are compared by index alone.
        const Rgba got[14] = {p.sidebar_bg, p.sidebar_selected_bg, p.list_bg, p.hover_bg, p.editor_bg,
                              p.text,       p.strong_text,         p.accent,  p.code_bg,  p.highlight_bg,
                              p.border,     p.widget_bg,           p.icon,    p.accent_soft};
        for (int k = 0; k < 14; ++k) EXPECT_EQ(got[k], hex(r.c[k])) << "colour " << k;
        for (const Rgba& c : palette_colors(p)) EXPECT_EQ(c.a, 255);
        EXPECT_EQ(p.sidebar_selected_text, hex(0xFFFFFF));
    }
    // The role order of the shared list: a few positions by name.
    const ThemePalette& light = theme_palettes()[0];
    // The positions are part of the contract: a role inserted in the middle shifts all behind it.
    // Index 24 needs at least 25 colours.
    auto all = palette_colors(light);
    EXPECT_EQ(all[0], light.sidebar_bg);
    EXPECT_EQ(all[9], hex(0xE9E9EB));   // list_separator
    EXPECT_EQ(all[12], hex(0xA3A3A8));  // muted_text
    EXPECT_EQ(all[18], hex(0x5C5C61));  // tag_text
    EXPECT_EQ(all[19], hex(0x6C6C71));  // quote_text
    EXPECT_EQ(all[21], hex(0xF5F5F6));  // faint_bg
    EXPECT_EQ(all[24], light.accent_soft);
}

TEST(ThemePalette, ThemeTextSelectsExactlyOrFallsBackToLight) {
    // Matching is by id, with case and spaces significant. "Graphit" is a display name, not an id,
    // so it gives light as well.
    const std::pair<const char*, const char*> cases[] = {
        {"light", "light"}, {"sepia", "sepia"},  {"dark", "dark"},     {"graphite", "graphite"},
        {"", "light"},      {"Sepia", "light"},  {"Dark", "light"},    {" dark", "light"},
        {"dark ", "light"}, {"Graphit", "light"}, {"unbekannt", "light"},
    };
    for (auto [theme, id] : cases) EXPECT_EQ(palette_for_theme(theme).id, id) << "theme '" << theme << "'";
}

TEST(ThemeColorAt, PremultipliedChannelsTimesFactorRoundedAndClamped) {
    // accent of the light theme at the selection factor
    EXPECT_EQ(premultiplied_at(hex(0xDB4F4F), 0.28f), (Rgba{61, 22, 22, 71}));
    // halves round up
    EXPECT_EQ(premultiplied_at(Rgba{1, 3, 5, 255}, 0.5f), (Rgba{1, 2, 3, 128}));
    // clamped above and below
    EXPECT_EQ(premultiplied_at(Rgba{200, 100, 0, 255}, 2.0f), (Rgba{255, 200, 0, 255}));
    EXPECT_EQ(premultiplied_at(Rgba{200, 100, 0, 255}, -1.0f), (Rgba{0, 0, 0, 0}));
    // a translucent colour is premultiplied first
    EXPECT_EQ(premultiplied_at(Rgba{200, 100, 50, 128}, 0.5f), (Rgba{50, 25, 13, 64}));
    // Even at factor 1 the channels shrink by alpha: 200 * 128 / 255 = 100.4 gives 100, while
    // alpha stays 128.
    EXPECT_EQ(premultiplied_at(Rgba{200, 100, 50, 128}, 1.0f), (Rgba{100, 50, 25, 128}));
}

// Up to factor 1 only alpha moves: 255 * 0.55 = 140.25 gives 140. Beyond that alpha is full
// already, so the channels grow and are capped: 200 * 2 becomes 255, 100 * 2 becomes 200.
TEST(ThemeColorAt, StraightAlphaFormKeepsColourAndScalesAlpha) {
    EXPECT_EQ(straight_at(hex(0x7BD389), 0.28f), (Rgba{0x7B, 0xD3, 0x89, 71}));
    EXPECT_EQ(straight_at(hex(0x7BD389), 0.55f), (Rgba{0x7B, 0xD3, 0x89, 140}));
    EXPECT_EQ(straight_at(hex(0x7BD389), 0.0f).a, 0);
    EXPECT_EQ(straight_at(hex(0x7BD389), 1.0f), hex(0x7BD389));
    // above 1 an opaque colour brightens, as its premultiplied value does
    EXPECT_EQ(straight_at(Rgba{200, 100, 0, 255}, 2.0f), (Rgba{255, 200, 0, 255}));
    // The packed form carries straight alpha too: the channels stay whole and 127.5 rounds up to
    // 128.
    EXPECT_EQ(imu32_at(hex(0x102030), 0.5f), IM_COL32(0x10, 0x20, 0x30, 128));
}

TEST(ThemeStyle, DarkPaletteDrivesTheToolkitStyle) {
    ImGuiScope scope;
    const ThemePalette dark = palette_for_theme("dark");
    apply_theme_style(scope.ctx, dark);
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_TRUE(same(s.Colors[ImGuiCol_WindowBg], dark.editor_bg));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_ChildBg], dark.editor_bg));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_Border], dark.border));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_FrameBg], dark.code_bg));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_TableRowBgAlt], dark.faint_bg));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_Text], dark.text));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_Button], dark.widget_bg));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_ButtonHovered], dark.hover_bg));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_HeaderHovered], dark.hover_bg));
    // The selection is a translucent green over the editor background.
    EXPECT_TRUE(same(s.Colors[ImGuiCol_TextSelectedBg], Rgba{0x7B, 0xD3, 0x89, 71}));
    // Pressed widgets: accent at 0.3 (76.5 rounds to 77).
    EXPECT_TRUE(same(s.Colors[ImGuiCol_ButtonActive], Rgba{0x7B, 0xD3, 0x89, 77}));
    EXPECT_EQ(s.WindowRounding, 10.0f);
    EXPECT_EQ(s.PopupRounding, 8.0f);
    EXPECT_EQ(s.FrameRounding, 6.0f);
    EXPECT_EQ(s.WindowBorderSize, 1.0f);
    EXPECT_EQ(s.ItemSpacing.x, 8.0f);
    EXPECT_EQ(s.ItemSpacing.y, 6.0f);
    EXPECT_EQ(s.FramePadding.x, 10.0f);
    // Body text plus padding is the interactive height.
    EXPECT_EQ(text_style_font(TextStyle::Body).size + 2 * s.FramePadding.y, interact_height);
    // Values the palette does not set come from the toolkit's dark look.
    ImGuiStyle base;
    // Given a destination, StyleColorsDark fills base and leaves the context's style, which is
    // under test, untouched.
    ImGui::StyleColorsDark(&base);
    EXPECT_EQ(s.Colors[ImGuiCol_PlotHistogram].x, base.Colors[ImGuiCol_PlotHistogram].x);
    EXPECT_EQ(s.Colors[ImGuiCol_ModalWindowDimBg].w, base.Colors[ImGuiCol_ModalWindowDimBg].w);
}

TEST(ThemeStyle, SwitchingThemesReplacesTheWholeLook) {
    ImGuiScope scope;
    // A null context means the current one, as the GetStyle() reads below show.
    apply_theme_style(nullptr, palette_for_theme("light"));
    ImGui::GetStyle().Alpha = 0.5f;  // stray change from elsewhere
    ImGuiStyle light_base;
    ImGui::StyleColorsLight(&light_base);
    EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_PlotLines].x, light_base.Colors[ImGuiCol_PlotLines].x);
    apply_theme_style(nullptr, palette_for_theme("graphite"));
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_TRUE(same(s.Colors[ImGuiCol_WindowBg], hex(0x24272C)));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_Button], hex(0x30343C)));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_FrameBg], hex(0x31353D)));
    // The 0.5 set above is gone, so applying a theme starts from a fresh style instead of
    // overwriting just its own fields.
    EXPECT_EQ(s.Alpha, 1.0f);
}

TEST(ThemeStyle, TextStylesUseTheirFamilies) {
    EXPECT_EQ(text_style_font(TextStyle::Small).size, 12.5f);
    EXPECT_EQ(text_style_font(TextStyle::Button).size, 14.5f);
    EXPECT_EQ(text_style_font(TextStyle::Heading).family, FontFamily::Bold);
    EXPECT_EQ(text_style_font(TextStyle::Heading).size, 20.0f);
    EXPECT_EQ(text_style_font(TextStyle::Monospace).family, FontFamily::Monospace);
    EXPECT_EQ(text_style_font(TextStyle::Monospace).size, 14.0f);
}

namespace {
// A window holding only the swatch row; records where it starts.
struct SwatchRow : FrameHandler {
    // Nothing writes this after a click, so the menu is told "light" in every frame.
    std::string current = "light";
    ImVec2 start;
    float spacing = 0;
    // Set on a hit and not cleared by update(), so the test resets it before each click.
    std::optional<std::string> clicked;
    void update(FrameIO&) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::Begin("row", nullptr, ImGuiWindowFlags_NoDecoration);
        // Taken before theme_menu() draws, because drawing items moves the cursor.
        start = ImGui::GetCursorScreenPos();
        spacing = ImGui::GetStyle().ItemSpacing.x;
        if (auto id = theme_menu(current)) clicked = id;
        ImGui::End();
    }
    void on_exit() override {}
};
}  // namespace

TEST(ThemeMenu, ClickOnASwatchReturnsItsTheme) {
    Headless h;
    SwatchRow row;
    // Lays the row out once; until then start and spacing are zero and the click positions would
    // be wrong.
    h.frame(row);
    for (int i = 0; i < 4; ++i) {
        row.clicked.reset();
        // Swatches are 34 wide with the item spacing between them, and 17 is half a swatch. With a
        // spacing of 8 the centres lie 17, 59, 101 and 143 right of the start.
        float x = row.start.x + i * (34.0f + row.spacing) + 17.0f;
        h.click(row, x, row.start.y + 12.0f);
        ASSERT_TRUE(row.clicked.has_value()) << i;
        EXPECT_EQ(*row.clicked, theme_ids[i]);
    }
    // The gap between two swatches is no swatch.
    row.clicked.reset();
    // With a spacing of 8 this is 38 right of the start, between the first swatch ending at 34 and
    // the second beginning at 42.
    h.click(row, row.start.x + 34.0f + row.spacing * 0.5f, row.start.y + 12.0f);
    EXPECT_FALSE(row.clicked.has_value());
}
