#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/fonts.hpp"
#include "app/headless.hpp"
#include "editor/font_provider.hpp"
#include "editor/text_layout.hpp"
#include "test_support.hpp"

using namespace qv;
using Names = std::vector<std::string>;

namespace {

struct ImGuiScope {
    ImGuiContext* ctx = ImGui::CreateContext();
    FakeRenderer renderer;
    ImGuiScope() {
        ImGui::SetCurrentContext(ctx);
        prepare_headless_context(800, 600);
    }
    ~ImGuiScope() { ImGui::DestroyContext(ctx); }
    // One frame that draws `text` with the family's font at `size` in a window.
    void frame(FontFamily family, float size, const char* text) {
        ImGui::NewFrame();
        ImGui::Begin("w");
        ImGui::GetWindowDrawList()->AddText(context_font(family, size), size, ImGui::GetCursorScreenPos(),
                                            IM_COL32_WHITE, text);
        ImGui::End();
        ImGui::Render();
        renderer.render(ImGui::GetDrawData());
    }
};

// The glyph of `c` in `font` rendered at `size`, or null; with the index of the
// merged font it came from.
const ImFontGlyph* glyph(ImFont* font, float size, char32_t c) {
    return font->GetFontBaked(size)->FindGlyphNoFallback(static_cast<ImWchar>(c));
}
std::string source_of(ImFont* font, float size, char32_t c) {
    const ImFontGlyph* g = glyph(font, size, c);
    return g ? font->Sources[g->SourceIdx]->Name : "";
}

bool system_fonts_installed() {
    for (const auto& [key, files] : system_font_candidates())
        if (!std::filesystem::exists(files.front())) return false;
    return true;
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string first_candidate(const char* key) { return system_font_candidates().at(key).front(); }

}  // namespace

TEST(FontFamilyList, StyleFontOrRegularThenBuiltinThenSymbols) {
    const Names builtin = {"default", "default-fallback"};
    EXPECT_EQ(font_family_list("ui-regular", builtin, "ui-symbols", "ui-bold"),
              (Names{"ui-bold", "default", "default-fallback", "ui-symbols"}));
    EXPECT_EQ(font_family_list("ui-regular", builtin, "ui-symbols", std::nullopt),
              (Names{"ui-regular", "default", "default-fallback", "ui-symbols"}));
    EXPECT_EQ(font_family_list(std::nullopt, builtin, std::nullopt, std::nullopt), builtin);
    EXPECT_EQ(font_family_list(std::nullopt, {}, "ui-symbols", "ui-italic"), (Names{"ui-italic", "ui-symbols"}));
    EXPECT_EQ(font_family_name(FontFamily::Heavy), "heavy");
    EXPECT_EQ(font_family_named("italic"), FontFamily::Italic);
    EXPECT_EQ(font_family_named("Bold"), std::nullopt);
}

TEST(FontDefinitions, SystemFamiliesKeepTheirShape) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    FontDefinitions defs = build_font_definitions();
    // DejaVu, then Symbola, then Droid Sans Fallback, then the Hangul font.
    const Names tail = {"default", "ui-symbols", "default-fallback", "default-hangul"};
    auto with = [&](const char* head) {
        Names n = {head};
        n.insert(n.end(), tail.begin(), tail.end());
        return n;
    };
    EXPECT_EQ(defs.family(FontFamily::Proportional), with("ui-regular"));
    EXPECT_EQ(defs.family(FontFamily::Bold), with("ui-bold"));
    EXPECT_EQ(defs.family(FontFamily::Heavy), with("ui-heavy"));
    EXPECT_EQ(defs.family(FontFamily::Italic), with("ui-italic"));
    EXPECT_EQ(defs.family(FontFamily::Monospace), with("ui-mono"));
    // "bold" and "heavy" read one file: one buffer in memory.
    ASSERT_NE(defs.find("ui-bold"), nullptr);
    ASSERT_NE(defs.find("ui-heavy"), nullptr);
    EXPECT_EQ(defs.find("ui-bold")->bytes, defs.find("ui-heavy")->bytes);
    EXPECT_NE(defs.find("ui-bold")->bytes, defs.find("ui-regular")->bytes);
    EXPECT_EQ(defs.find("default")->bytes, nullptr);  // the embedded font
}

TEST(FontDefinitions, LoadSystemFontSkipsMissingAndInvalidFiles) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    TempDir dir;
    const auto garbage = dir.path() / "kaputt.ttf";
    const auto empty = dir.path() / "leer.ttf";
    write_file(garbage, std::string(4096, 'x'));
    write_file(empty, "");
    const std::string real = first_candidate("regular");
    FontCandidates candidates = {
        {"regular", {(dir.path() / "fehlt.ttf").string(), garbage.string(), empty.string(), dir.path().string(), real}},
        {"bold", {garbage.string()}},
    };
    FontDefinitions defs;
    EXPECT_EQ(load_system_font(defs, "ui-regular", "regular", candidates), "ui-regular");
    ASSERT_NE(defs.find("ui-regular"), nullptr);
    EXPECT_EQ(defs.find("ui-regular")->path, real);
    const FontBytes& mapped = *defs.find("ui-regular")->bytes;
    ASSERT_EQ(mapped.size(), std::filesystem::file_size(real));
    std::ifstream file(real, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::equal(contents.begin(), contents.end(), mapped.data(),
                           [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }));
    // Nothing usable: nothing registered, no error.
    EXPECT_EQ(load_system_font(defs, "ui-bold", "bold", candidates), std::nullopt);
    EXPECT_EQ(load_system_font(defs, "ui-symbols", "symbols", candidates), std::nullopt);
    EXPECT_EQ(defs.find("ui-bold"), nullptr);
    EXPECT_EQ(defs.fonts.size(), 1u);
    // Loading under a registered name replaces that entry.
    candidates["regular"] = {first_candidate("mono")};
    EXPECT_EQ(load_system_font(defs, "ui-regular", "regular", candidates), "ui-regular");
    EXPECT_EQ(defs.fonts.size(), 1u);
    EXPECT_EQ(defs.find("ui-regular")->path, first_candidate("mono"));

    // An invalid file among the candidates never reaches the atlas.
    ImGuiScope scope;
    candidates = {{"regular", {garbage.string(), real}}, {"symbols", {garbage.string()}}};
    FontSet set(build_font_definitions(candidates));
    set.add_to(*ImGui::GetIO().Fonts);
    ASSERT_NE(set.font(FontFamily::Proportional), nullptr);
    EXPECT_NE(glyph(set.font(FontFamily::Proportional), 15, U'ä'), nullptr);
}

TEST(FontSet, WithoutAnyFontFileEveryFamilyIsTheEmbeddedFont) {
    TempDir dir;
    FontCandidates none;
    for (const auto& [key, files] : system_font_candidates()) none[key] = {(dir.path() / "nichts.ttf").string()};
    FontDefinitions defs = build_font_definitions(none);
    for (int f = 0; f < font_family_count; ++f) EXPECT_EQ(defs.families[f], Names{"default"}) << f;

    ImGuiScope scope;
    setup_fonts(nullptr, none);
    ImFont* regular = context_font(FontFamily::Proportional, 16);
    ImFont* bold = context_font(FontFamily::Bold, 16);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(bold, regular);  // bold text looks like the regular text
    EXPECT_EQ(font_set()->font_count(), 1u);
    EXPECT_NE(glyph(regular, 16, 'A'), nullptr);
    EXPECT_EQ(glyph(regular, 16, 0x1F5C0), nullptr);
    scope.frame(FontFamily::Monospace, 14, "Hallo");
    EXPECT_EQ(scope.renderer.bad_draws(), 0);
}

// Every family draws symbols, emoji, full-width forms and CJK: DejaVu's
// glyphs first, Symbola's for the pictographs, Droid Sans Fallback's for
// Chinese and Japanese (also where Symbola has one of their characters), the
// Hangul font's for all of Korean (also the few syllables Droid has, like 가).
TEST(FontSet, FallbacksAreMergedIntoEveryFamilyInOrder) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    struct Char {
        char32_t c;
        const char* from;
    } chars[] = {{U'ä', ""}, {U'€', ""}, {U'…', ""}, {0x2699 /*⚙*/, ""},
                 {0x1F5C0 /*🗀*/, "ui-symbols"}, {0x1F4CC /*📌*/, "ui-symbols"}, {0x1F43E /*🐾*/, "ui-symbols"},
                 {0x23F7 /*⏷*/, "ui-symbols"}, {0x1F50D /*🔍*/, "ui-symbols"}, {0x2728 /*✨*/, "ui-symbols"},
                 {0xFF0B /*＋*/, "default-fallback"}, {0x4E2D /*中*/, "default-fallback"},
                 {0x6587 /*文*/, "default-fallback"}, {0x65E5 /*日*/, "default-fallback"},
                 {0x306E /*の*/, "default-fallback"}, {0x30AB /*カ*/, "default-fallback"},
                 {0xD55C /*한*/, "default-hangul"}, {0xAD6D /*국*/, "default-hangul"},
                 {0xAC00 /*가*/, "default-hangul"}, {0xD7A3 /*힣*/, "default-hangul"},
                 {0x3131 /*ㄱ*/, "default-hangul"}, {0x1100 /*ᄀ*/, "default-fallback"}};
    const std::pair<FontFamily, const char*> families[] = {{FontFamily::Proportional, "ui-regular"},
                                                           {FontFamily::Bold, "ui-bold"},
                                                           {FontFamily::Heavy, "ui-bold"},
                                                           {FontFamily::Italic, "ui-italic"},
                                                           {FontFamily::Monospace, "ui-mono"}};
    for (auto [family, first] : families) {
        ImFont* font = context_font(family, 15);
        ASSERT_NE(font, nullptr);
        for (float size : {12.5f, 28.0f})
            for (const Char& c : chars)
                EXPECT_EQ(source_of(font, size, c.c), *c.from ? c.from : first)
                    << font_family_name(family) << " " << size << " U+" << std::hex << static_cast<unsigned>(c.c);
        EXPECT_NE(source_of(font, 15, 0xFE0F), "");  // emoji variation selectors draw nothing, not "?"
    }
    EXPECT_EQ(ImGui::GetIO().FontDefault, context_font(FontFamily::Proportional, 15.0f));
}

// Each file is in memory once, however many families merge it: the atlas
// draws from the definitions' buffers and leaves them to the set.
TEST(FontSet, EveryFamilyDrawsFromTheOneBufferOfEachFile) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    const FontDefinitions& defs = font_set()->definitions();
    int shared = 0;
    for (const ImFontConfig& src : ImGui::GetIO().Fonts->Sources) {
        const FontData* data = defs.find(src.Name);
        ASSERT_NE(data, nullptr) << src.Name;
        if (!data->bytes) continue;  // the embedded font, unpacked by the atlas
        EXPECT_EQ(src.FontData, data->bytes->data()) << src.Name;
        EXPECT_EQ(src.FontDataSize, static_cast<int>(data->bytes->size())) << src.Name;
        EXPECT_FALSE(src.FontDataOwnedByAtlas) << src.Name;
        if (std::string_view(src.Name) == "ui-symbols") ++shared;
    }
    EXPECT_EQ(shared, 4);  // four fonts (bold and heavy are one), one Symbola
    scope.frame(FontFamily::Italic, 20.0f, "Größe 🗀 中文 한국어");
    EXPECT_EQ(scope.renderer.bad_draws(), 0);
}

// A font the atlas cannot open is dropped from its family; the atlas leaves
// the buffer alone (it is the set's), and the family still draws.
TEST(FontSet, AFontTheAtlasCannotOpenLeavesTheBufferToTheSet) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    FontDefinitions defs = build_font_definitions();
    auto garbage = std::make_shared<FontBytes>(std::vector<unsigned char>(4096, 'x'));
    defs.fonts.push_back({"kaputt", FontData{"kaputt.ttf", garbage}});
    defs.family(FontFamily::Italic).insert(defs.family(FontFamily::Italic).begin() + 1, "kaputt");
    defs.family(FontFamily::Monospace) = {"kaputt"};
    ImGuiScope scope;
    {
        FontSet set(defs);
        set.add_to(*ImGui::GetIO().Fonts);
        ASSERT_NE(set.font(FontFamily::Italic), nullptr);
        ASSERT_NE(set.font(FontFamily::Monospace), nullptr);
        EXPECT_NE(glyph(set.font(FontFamily::Italic), 15, U'ä'), nullptr);
        EXPECT_NE(glyph(set.font(FontFamily::Monospace), 15, 'A'), nullptr);  // the embedded font
    }
    EXPECT_EQ(garbage->size(), 4096u);
    EXPECT_EQ(garbage.use_count(), 2);
}

TEST(FontSet, SymbolGlyphsScaleWithTheTextAndSitOnItsLine) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    ImFont* font = context_font(FontFamily::Proportional, 15);
    const ImFontGlyph* a = glyph(font, 12.5f, 0x1F5C0);
    const ImFontGlyph* b = glyph(font, 28.0f, 0x1F5C0);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR((b->Y1 - b->Y0) / (a->Y1 - a->Y0), 28.0f / 13.0f, 0.25f);  // 12.5 renders at 13, drawn scaled
    EXPECT_NEAR(b->AdvanceX / a->AdvanceX, 28.0f / 13.0f, 0.25f);
    // Inside the line box, not above or below it, and as large as a capital letter at least.
    for (float size : {13.0f, 28.0f}) {
        ImFontBaked* baked = font->GetFontBaked(size);
        const ImFontGlyph* g = baked->FindGlyphNoFallback(0x1F5C0);
        const ImFontGlyph* x = baked->FindGlyphNoFallback('x');
        const ImFontGlyph* cap = baked->FindGlyphNoFallback('H');
        EXPECT_GT(g->Y1, x->Y0);
        EXPECT_GE(g->Y0, -1.0f);
        EXPECT_LE(g->Y1, size * 1.3f);
        EXPECT_GE(g->Y1 - g->Y0, cap->Y1 - cap->Y0);
    }
}

TEST(FontSet, FirstFontOfTheFamilyWins) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    ImFont* mono = context_font(FontFamily::Monospace, 14.0f);
    ImFont* prop = context_font(FontFamily::Proportional, 14.5f);
    EXPECT_EQ(glyph(mono, 14, 'i')->AdvanceX, glyph(mono, 14, 'W')->AdvanceX);
    EXPECT_LT(glyph(prop, 14, 'i')->AdvanceX, glyph(prop, 14, 'W')->AdvanceX);
    // Bold and regular are different faces.
    ImFont* regular = context_font(FontFamily::Proportional, 16.0f);
    ImFont* bold = context_font(FontFamily::Bold, 16.0f);
    EXPECT_NE(regular, bold);
    EXPECT_GT(glyph(bold, 16, 'm')->AdvanceX, glyph(regular, 16, 'm')->AdvanceX);
    // "bold" and "heavy" read the same file here, so they share one font.
    EXPECT_EQ(context_font(FontFamily::Heavy, 16.0f), bold);
    EXPECT_EQ(font_set()->font_count(), 4u);
}

// Nothing is rendered ahead: a size and a character are rendered in the frame
// that first draws them, into the atlas texture, which the renderer updates.
TEST(FontSet, GlyphsAreRenderedInTheFrameThatFirstDrawsThem) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    ImFont* italic = context_font(FontFamily::Italic, 33.0f);
    scope.frame(FontFamily::Proportional, 15.0f, "Hallo");
    const int updates = scope.renderer.updates();
    const int created = scope.renderer.created();
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(italic->GetFontBaked(33.0f)->IsGlyphLoaded(U'Ü'));
    scope.frame(FontFamily::Italic, 33.0f, "Überschrift 🗀 中文");
    EXPECT_TRUE(italic->GetFontBaked(33.0f)->IsGlyphLoaded(U'Ü'));
    EXPECT_TRUE(italic->GetFontBaked(33.0f)->IsGlyphLoaded(0x4E2D));
    EXPECT_EQ(italic->GetFontBaked(33.0f)->Size, 33.0f);
    EXPECT_GT(scope.renderer.updates() + scope.renderer.created(), updates + created);
    EXPECT_EQ(scope.renderer.bad_draws(), 0);
    EXPECT_EQ(font_set()->font_count(), 4u);

    // Hidden marks (a tenth of a point) and sizes beyond the largest Dear ImGui
    // renders are laid out and drawn without harm.
    set_font_provider(context_font);
    LayoutJob job;
    TextFormat hidden, huge;
    hidden.size = 0.1f;
    huge.size = 5000.0f;
    append_run(job, "**", hidden);
    append_run(job, "Riesig", huge);
    ImGui::NewFrame();
    ImGui::Begin("w");
    const TextLayout l = layout_text(job);
    draw_text_layout(ImGui::GetWindowDrawList(), l, ImVec2(0, 0), ImRect(0, 0, 800, 600));
    ImGui::End();
    ImGui::Render();
    scope.renderer.render(ImGui::GetDrawData());
    set_font_provider(nullptr);
    EXPECT_GT(l.glyphs[2].advance, l.glyphs[0].advance);
    EXPECT_EQ(scope.renderer.bad_draws(), 0);
}

TEST(FontSet, TextIsRenderedAtTheDisplaysPixelDensity) {
    TempDir dir;
    FontCandidates none = {{"regular", {(dir.path() / "nichts.ttf").string()}}};
    ImGuiScope scope;
    setup_fonts(nullptr, none);
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(2, 2);
    ImGui::NewFrame();
    ImGui::Begin("w");
    ImFont* f = context_font(FontFamily::Bold, 15.0f);
    EXPECT_EQ(f->GetFontBaked(15.0f)->RasterizerDensity, 2.0f);
    ImGui::End();
    ImGui::Render();
}

TEST(FontSet, GoesWithItsContext) {
    TempDir dir;
    FontCandidates none = {{"regular", {(dir.path() / "nichts.ttf").string()}}};
    {
        ImGuiScope scope;
        setup_fonts(nullptr, none);
        FontSet* first = font_set();
        EXPECT_NE(first, nullptr);
        setup_fonts(nullptr, none);  // once per context
        EXPECT_EQ(font_set(), first);
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
    }
    ImGuiScope next;  // may well get the same address
    EXPECT_EQ(font_set(), nullptr);
}
