#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fonts.hpp"
#include "test_support.hpp"

using namespace qv;
using Names = std::vector<std::string>;

namespace {

struct ImGuiScope {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiScope() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
    }
    ~ImGuiScope() { ImGui::DestroyContext(ctx); }
};

void upload_texture() {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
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
    const Names tail = {"default", "default-fallback", "ui-symbols"};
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
        {"regular", {(dir.path() / "fehlt.ttf").string(), garbage.string(), empty.string(), real}},
        {"bold", {garbage.string()}},
    };
    FontDefinitions defs;
    EXPECT_EQ(load_system_font(defs, "ui-regular", "regular", candidates), "ui-regular");
    ASSERT_NE(defs.find("ui-regular"), nullptr);
    EXPECT_EQ(defs.find("ui-regular")->path, real);
    EXPECT_EQ(defs.find("ui-regular")->bytes->size(), std::filesystem::file_size(real));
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
    FontCache cache(build_font_definitions(candidates));
    EXPECT_TRUE(cache.rebuild_between_frames(*ImGui::GetIO().Fonts));
    EXPECT_FALSE(cache.last_build_failed());
    EXPECT_NE(cache.font_for(FontFamily::Proportional, 15)->FindGlyphNoFallback(U'ä'), nullptr);
}

TEST(FontCache, WithoutAnyFontFileEveryFamilyIsTheEmbeddedFont) {
    TempDir dir;
    FontCandidates none;
    for (const auto& [key, files] : system_font_candidates()) none[key] = {(dir.path() / "nichts.ttf").string()};
    FontDefinitions defs = build_font_definitions(none);
    for (int f = 0; f < font_family_count; ++f) EXPECT_EQ(defs.families[f], Names{"default"}) << f;

    ImGuiScope scope;
    FontCache cache(std::move(defs));
    EXPECT_TRUE(cache.rebuild_between_frames(*ImGui::GetIO().Fonts));
    EXPECT_FALSE(cache.last_build_failed());
    upload_texture();
    ImFont* regular = cache.font_for(FontFamily::Proportional, 16);
    ImFont* bold = cache.font_for(FontFamily::Bold, 16);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(bold, regular);  // bold text looks like the regular text
    EXPECT_EQ(regular->FontSize, 16.0f);
    EXPECT_NE(regular->FindGlyphNoFallback('A'), nullptr);
    EXPECT_EQ(regular->FindGlyphNoFallback(0x1F5C0), nullptr);
    // A frame runs on it.
    ImGui::NewFrame();
    ImGui::PushFont(cache.font_for(FontFamily::Monospace, 14));
    ImGui::TextUnformatted("Hallo");
    ImGui::PopFont();
    ImGui::Render();
}

TEST(FontCache, SymbolsEmojiAndFullWidthFormsAreMergedIntoEveryFamily) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    upload_texture();
    const char32_t chars[] = {U'ä', U'ß', U'€', U'…', 0x1F5C0 /*🗀*/, 0x1F4CC /*📌*/, 0xFF0B /*＋*/,
                              0x1F43E /*🐾*/, 0x23F7 /*⏷*/, 0x1F5CB /*🗋*/, 0x2728 /*✨*/, 0x1F4C2 /*📂*/,
                              0x1F50D /*🔍*/, 0x2699 /*⚙*/, 0xFE0F};
    const std::pair<FontFamily, float> fonts[] = {{FontFamily::Proportional, 15.0f},
                                                  {FontFamily::Bold, 20.0f},
                                                  {FontFamily::Heavy, 28.0f},
                                                  {FontFamily::Italic, 16.0f},
                                                  {FontFamily::Monospace, 14.0f}};
    for (auto [family, size] : fonts) {
        ImFont* font = cached_font(family, size);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->FontSize, size) << font_family_name(family);
        for (char32_t c : chars)
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << font_family_name(family) << " U+" << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(font_cache()->missing().size(), 0u);
    EXPECT_EQ(ImGui::GetIO().FontDefault, cached_font(FontFamily::Proportional, 15.0f));
}

TEST(FontCache, BorrowedSymbolGlyphsScaleWithTheFont) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    const ImFont* small = cached_font(FontFamily::Proportional, 12.5f);
    const ImFont* large = cached_font(FontFamily::Heavy, 28.0f);
    const ImFontGlyph* a = small->FindGlyphNoFallback(0x1F5C0);
    const ImFontGlyph* b = large->FindGlyphNoFallback(0x1F5C0);
    ASSERT_TRUE(a && b);
    const float ratio = (b->Y1 - b->Y0) / (a->Y1 - a->Y0);
    EXPECT_NEAR(ratio, 28.0f / 12.5f, 0.25f);
    EXPECT_NEAR(b->AdvanceX / a->AdvanceX, 28.0f / 12.5f, 0.25f);
    // It sits on the line like the text: inside the line box, not above or below it.
    for (const ImFont* f : {small, large}) {
        const ImFontGlyph* g = f->FindGlyphNoFallback(0x1F5C0);
        const ImFontGlyph* x = f->FindGlyphNoFallback('x');
        EXPECT_GT(g->Y1, x->Y0);
        EXPECT_GE(g->Y0, -1.0f);
        EXPECT_LE(g->Y1, f->FontSize * 1.3f);
    }
}

TEST(FontCache, FirstFontOfTheFamilyWins) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    const ImFont* mono = cached_font(FontFamily::Monospace, 14.0f);
    const ImFont* prop = cached_font(FontFamily::Proportional, 14.5f);
    EXPECT_EQ(mono->FindGlyphNoFallback('i')->AdvanceX, mono->FindGlyphNoFallback('W')->AdvanceX);
    EXPECT_LT(prop->FindGlyphNoFallback('i')->AdvanceX, prop->FindGlyphNoFallback('W')->AdvanceX);
    // Bold and regular are different faces at one size.
    const ImFont* regular = cached_font(FontFamily::Proportional, 16.0f);
    const ImFont* bold = cached_font(FontFamily::Bold, 16.0f);
    EXPECT_NE(regular, bold);
    EXPECT_GT(bold->FindGlyphNoFallback('m')->AdvanceX, regular->FindGlyphNoFallback('m')->AdvanceX);
    // "bold" and "heavy" read the same file here, so they share baked fonts.
    EXPECT_EQ(cached_font(FontFamily::Heavy, 16.0f), bold);
}

TEST(FontCache, SizeAskedForDuringAFrameIsBakedBeforeTheNext) {
    if (!system_fonts_installed()) GTEST_SKIP() << "Debian font packages missing";
    ImGuiScope scope;
    setup_fonts();
    upload_texture();
    EXPECT_FALSE(rebuild_fonts_between_frames());  // nothing new

    ImGui::NewFrame();
    const int fonts_before = ImGui::GetIO().Fonts->Fonts.Size;
    ImFont* stand_in = cached_font(FontFamily::Italic, 33.0f);
    ASSERT_NE(stand_in, nullptr);
    EXPECT_EQ(stand_in, cached_font(FontFamily::Italic, 16.0f));  // nearest size of the family
    ImGui::GetWindowDrawList()->AddText(stand_in, 33.0f, ImVec2(0, 0), IM_COL32_WHITE, "Überschrift 🗀");
    EXPECT_FALSE(font_cache()->has(FontFamily::Italic, 33.0f));
    ASSERT_EQ(font_cache()->missing().size(), 1u);
    EXPECT_EQ(font_cache()->missing()[0], std::make_pair(FontFamily::Italic, 33.0f));
    // Tiny sizes (hidden marks) borrow a font and are never baked.
    EXPECT_NE(cached_font(FontFamily::Proportional, 0.1f), nullptr);
    EXPECT_EQ(font_cache()->missing().size(), 1u);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, fonts_before);  // the atlas is left alone inside the frame
    ImGui::Render();

    EXPECT_TRUE(rebuild_fonts_between_frames());
    EXPECT_FALSE(rebuild_fonts_between_frames());
    upload_texture();
    ImGui::NewFrame();
    ImFont* baked = cached_font(FontFamily::Italic, 33.0f);
    EXPECT_EQ(baked->FontSize, 33.0f);
    EXPECT_NE(baked->FindGlyphNoFallback(0x1F5C0), nullptr);
    EXPECT_TRUE(font_cache()->has(FontFamily::Italic, 33.0f));
    EXPECT_TRUE(font_cache()->missing().empty());
    // Sizes close together share a bake (quarter points).
    EXPECT_EQ(cached_font(FontFamily::Italic, 33.05f), baked);
    // Earlier sizes stay baked.
    EXPECT_EQ(cached_font(FontFamily::Italic, 16.0f)->FontSize, 16.0f);
    ImGui::Render();
}

TEST(FontCache, HugeSizesAreBakedOnceAtTheLargestSize) {
    TempDir dir;
    FontCandidates none = {{"regular", {(dir.path() / "nichts.ttf").string()}}};
    ImGuiScope scope;
    FontCache cache(build_font_definitions(none));
    cache.rebuild_between_frames(*ImGui::GetIO().Fonts);
    cache.font_for(FontFamily::Proportional, 500.0f);
    cache.font_for(FontFamily::Proportional, 1e30f);
    EXPECT_EQ(cache.missing(), (std::vector<std::pair<FontFamily, float>>{{FontFamily::Proportional, 128.0f}}));
    cache.rebuild_between_frames(*ImGui::GetIO().Fonts);
    EXPECT_EQ(cache.font_for(FontFamily::Proportional, 500.0f)->FontSize, 128.0f);
    EXPECT_TRUE(cache.missing().empty());
}

TEST(FontCache, DisplayScaleBakesSharperGlyphsAtTheSameLogicalSize) {
    TempDir dir;
    FontCandidates none = {{"regular", {(dir.path() / "nichts.ttf").string()}}};
    ImGuiScope scope;
    FontCache cache(build_font_definitions(none));
    cache.rebuild_between_frames(*ImGui::GetIO().Fonts);
    cache.set_display_scale(2.0f);
    EXPECT_TRUE(cache.rebuild_between_frames(*ImGui::GetIO().Fonts));
    ImFont* f = cache.font_for(FontFamily::Proportional, 15.0f);
    EXPECT_EQ(f->FontSize, 30.0f);
    EXPECT_EQ(f->FontSize * f->Scale, 15.0f);
}

TEST(FontCache, GoesWithItsContext) {
    TempDir dir;
    FontCandidates none = {{"regular", {(dir.path() / "nichts.ttf").string()}}};
    {
        ImGuiScope scope;
        setup_fonts(nullptr, none);
        EXPECT_NE(font_cache(), nullptr);
        setup_fonts(nullptr, none);  // a second setup replaces the first
        EXPECT_NE(font_cache(), nullptr);
    }
    ImGuiScope next;  // may well get the same address
    EXPECT_EQ(font_cache(), nullptr);
    EXPECT_FALSE(rebuild_fonts_between_frames());
}
