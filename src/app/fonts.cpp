#include "app/fonts.hpp"

#include "editor/font_provider.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <imgui.h>
#include <imgui_internal.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qv {

namespace {

constexpr std::array<std::string_view, font_family_count> family_names = {"proportional", "monospace", "bold",
                                                                          "italic", "heavy"};

// The characters baked into every font: Latin, Greek and Cyrillic text,
// punctuation and the symbol and pictograph blocks the interface and notes
// use. CJK is left out: one size of it alone would fill the atlas. Must
// outlive every atlas build (Dear ImGui keeps the pointer).
const ImWchar glyph_ranges[] = {
    0x0020, 0x024F,    // Basic Latin, Latin-1, Latin Extended-A and -B
    0x02B0, 0x036F,    // spacing modifiers, combining diacritical marks (decomposed umlauts)
    0x0370, 0x03FF,    // Greek
    0x0400, 0x04FF,    // Cyrillic
    0x2000, 0x23FF,    // punctuation, super- and subscripts, currency, letterlike, number forms,
                       // arrows, mathematical operators, technical symbols
    0x2460, 0x27BF,    // enclosed alphanumerics, boxes, blocks, shapes, symbols, dingbats
    0x27F0, 0x27FF,    // supplemental arrows
    0x2B00, 0x2BFF,    // miscellaneous symbols and arrows
    0xFE00, 0xFE0F,    // variation selectors (zero width, so emoji sequences draw no "?")
    0xFF01, 0xFF5E,    // full-width forms ("＋")
    0xFFFD, 0xFFFD,    // replacement character
    0x1F300, 0x1F6FF,  // pictographs, emoticons, transport and map symbols
    0x1F900, 0x1F9FF,  // supplemental symbols and pictographs
    0,
};

// The symbol font comes last in every family and is by far the largest
// contributor of glyphs. Rather than bake it into every (family, size), it is
// baked alone at these pixel sizes and its glyphs are lent, scaled, to each
// font for the characters that the font's other members lack; the result is
// the same first-font-wins lookup at a fraction of the atlas.
constexpr const char* shared_font_name = "ui-symbols";
constexpr std::array<float, 2> shared_pixel_sizes = {16.0f, 32.0f};

constexpr int min_quarter_points = 3 * 4;    // smaller sizes (hidden marks) borrow a baked font
constexpr int max_quarter_points = 128 * 4;  // larger sizes are drawn scaled from this one

std::optional<std::vector<unsigned char>> read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

int quarter_points(float size) {
    if (!(size > 0.0f)) return 0;
    if (size > 100000.0f) return max_quarter_points;
    return static_cast<int>(std::lround(size * 4.0f));
}

}  // namespace

std::string_view font_family_name(FontFamily family) { return family_names[static_cast<int>(family)]; }

std::optional<FontFamily> font_family_named(std::string_view name) {
    for (int i = 0; i < font_family_count; ++i)
        if (family_names[i] == name) return static_cast<FontFamily>(i);
    return std::nullopt;
}

const FontData* FontDefinitions::find(std::string_view name) const {
    for (const auto& [n, data] : fonts)
        if (n == name) return &data;
    return nullptr;
}

const FontCandidates& system_font_candidates() {
    static const FontCandidates table = {
        {"regular", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf"}},
        {"bold",
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"}},
        {"heavy",
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"}},
        {"italic",
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", "/usr/share/fonts/TTF/DejaVuSans-Oblique.ttf"}},
        {"mono",
         {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "/usr/share/fonts/TTF/DejaVuSansMono.ttf"}},
        {"symbols",
         {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf", "/usr/share/fonts/TTF/Symbola.ttf"}},
        {"fallback",
         {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
          "/usr/share/fonts/TTF/DroidSansFallbackFull.ttf"}},
    };
    return table;
}

bool is_usable_font(const std::vector<unsigned char>& bytes) {
    if (bytes.empty()) return false;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    FT_Face face = nullptr;
    bool ok = false;
    if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0) {
        // Dear ImGui sizes every font freely: bitmap-only faces (colour emoji) bake blank glyphs.
        ok = face->num_glyphs > 0 && FT_IS_SCALABLE(face) && FT_Set_Pixel_Sizes(face, 0, 16) == 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ok;
}

FontDefinitions default_font_definitions(const FontCandidates& candidates) {
    FontDefinitions defs;
    defs.fonts.push_back({"default", FontData{}});
    std::vector<std::string> builtin = {"default"};
    if (load_system_font(defs, "default-fallback", "fallback", candidates)) builtin.push_back("default-fallback");
    defs.family(FontFamily::Proportional) = builtin;
    defs.family(FontFamily::Monospace) = builtin;
    return defs;
}

std::optional<std::string> load_system_font(FontDefinitions& defs, const std::string& name,
                                            std::string_view style_key, const FontCandidates& candidates) {
    auto it = candidates.find(style_key);
    if (it == candidates.end()) return std::nullopt;
    for (const std::string& path : it->second) {
        auto data = read_whole_file(path);
        if (!data || !is_usable_font(*data)) continue;
        // Families that name the same file share one buffer.
        std::shared_ptr<std::vector<unsigned char>> bytes;
        for (const auto& [n, existing] : defs.fonts)
            if (existing.bytes && existing.path == path && *existing.bytes == *data) bytes = existing.bytes;
        if (!bytes) bytes = std::make_shared<std::vector<unsigned char>>(std::move(*data));
        FontData entry{path, std::move(bytes)};
        auto slot = std::find_if(defs.fonts.begin(), defs.fonts.end(), [&](const auto& f) { return f.first == name; });
        if (slot != defs.fonts.end())
            slot->second = std::move(entry);
        else
            defs.fonts.emplace_back(name, std::move(entry));
        return name;
    }
    return std::nullopt;
}

std::vector<std::string> font_family_list(const std::optional<std::string>& regular,
                                          const std::vector<std::string>& builtin,
                                          const std::optional<std::string>& symbols,
                                          const std::optional<std::string>& style) {
    std::vector<std::string> list;
    if (style)
        list.push_back(*style);
    else if (regular)
        list.push_back(*regular);
    list.insert(list.end(), builtin.begin(), builtin.end());
    if (symbols) list.push_back(*symbols);
    return list;
}

FontDefinitions build_font_definitions(const FontCandidates& candidates) {
    FontDefinitions defs = default_font_definitions(candidates);
    const std::vector<std::string> d_prop = defs.family(FontFamily::Proportional);
    const std::vector<std::string> d_mono = defs.family(FontFamily::Monospace);

    auto regular = load_system_font(defs, "ui-regular", "regular", candidates);
    auto bold = load_system_font(defs, "ui-bold", "bold", candidates);
    auto heavy = load_system_font(defs, "ui-heavy", "heavy", candidates);
    auto italic = load_system_font(defs, "ui-italic", "italic", candidates);
    auto mono = load_system_font(defs, "ui-mono", "mono", candidates);
    auto symbols = load_system_font(defs, "ui-symbols", "symbols", candidates);

    defs.family(FontFamily::Proportional) = font_family_list(regular, d_prop, symbols, regular);
    defs.family(FontFamily::Bold) = font_family_list(regular, d_prop, symbols, bold);
    defs.family(FontFamily::Heavy) = font_family_list(regular, d_prop, symbols, heavy);
    defs.family(FontFamily::Italic) = font_family_list(regular, d_prop, symbols, italic);
    std::vector<std::string> mono_list;
    if (mono) mono_list.push_back(*mono);
    mono_list.insert(mono_list.end(), d_mono.begin(), d_mono.end());
    if (symbols) mono_list.push_back(*symbols);
    defs.family(FontFamily::Monospace) = std::move(mono_list);
    return defs;
}

// ---------------------------------------------------------------------------

FontCache::FontCache(FontDefinitions defs) : defs_(std::move(defs)) {
    for (int f = 0; f < font_family_count; ++f) {
        // Only names that resolve; the embedded default when nothing does.
        std::vector<std::string> chain;
        for (const std::string& name : defs_.families[f])
            if (defs_.find(name) && std::find(chain.begin(), chain.end(), name) == chain.end()) chain.push_back(name);
        if (chain.empty()) {
            if (!defs_.find("default")) defs_.fonts.push_back({"default", FontData{}});
            chain.push_back("default");
        }
        // Names alone do not tell files apart ("ui-bold" and "ui-heavy" may
        // be one file): compare the data behind them.
        auto same_chain = [&](const std::vector<std::string>& other) {
            if (other.size() != chain.size()) return false;
            for (std::size_t i = 0; i < chain.size(); ++i) {
                const FontData* a = defs_.find(chain[i]);
                const FontData* b = defs_.find(other[i]);
                if (a->bytes != b->bytes) return false;
                if (!a->bytes && chain[i] != other[i]) return false;
            }
            return true;
        };
        auto found = std::find_if(chains_.begin(), chains_.end(), same_chain);
        if (found == chains_.end()) {
            chains_.push_back(std::move(chain));
            family_chain_[f] = static_cast<int>(chains_.size()) - 1;
        } else {
            family_chain_[f] = static_cast<int>(found - chains_.begin());
        }
    }
    for (const auto& [family, size] : prebaked_sizes()) request(family, size);
}

const std::vector<std::pair<FontFamily, float>>& FontCache::prebaked_sizes() {
    // The widget style's text styles, the panels' most used sizes and the
    // editor at its default font size of 16 (body, bold, italic, level-1
    // heading, code). Every further size costs a rebuild of the whole atlas.
    static const std::vector<std::pair<FontFamily, float>> sizes = {
        {FontFamily::Proportional, 12.5f}, {FontFamily::Proportional, 13.5f}, {FontFamily::Proportional, 14.5f},
        {FontFamily::Proportional, 15.0f}, {FontFamily::Proportional, 16.0f}, {FontFamily::Bold, 16.0f},
        {FontFamily::Bold, 20.0f},         {FontFamily::Heavy, 28.0f},        {FontFamily::Italic, 16.0f},
        {FontFamily::Monospace, 14.0f},
    };
    return sizes;
}

FontCache::Key FontCache::key_for(FontFamily family, float size) const {
    return Key{family_chain_[static_cast<int>(family)], quarter_points(size)};
}

void FontCache::request(FontFamily family, float size) {
    Key key = key_for(family, size);
    if (key.quarter_points < min_quarter_points) return;
    key.quarter_points = std::min(key.quarter_points, max_quarter_points);
    if (wanted_.emplace(key, false).second) dirty_ = true;
}

bool FontCache::has(FontFamily family, float size) const { return baked_.count(key_for(family, size)) > 0; }

std::vector<std::pair<FontFamily, float>> FontCache::missing() const {
    std::vector<std::pair<FontFamily, float>> out;
    for (const auto& [key, baked] : wanted_) {
        if (baked) continue;
        int f = static_cast<int>(std::find(family_chain_.begin(), family_chain_.end(), key.chain) - family_chain_.begin());
        out.emplace_back(static_cast<FontFamily>(f), static_cast<float>(key.quarter_points) / 4.0f);
    }
    return out;
}

ImFont* FontCache::font_for(FontFamily family, float size) {
    Key key = key_for(family, size);
    auto hit = baked_.find(key);
    if (hit != baked_.end()) return hit->second;
    request(family, size);
    if (key.quarter_points > max_quarter_points) {
        auto largest = baked_.find(Key{key.chain, max_quarter_points});
        if (largest != baked_.end()) return largest->second;
    }
    // Nearest baked size of the family, else of any family.
    ImFont* best = nullptr;
    int best_distance = 0;
    bool best_same_family = false;
    for (const auto& [k, font] : baked_) {
        bool same = k.chain == key.chain;
        int distance = std::abs(k.quarter_points - key.quarter_points);
        if (!best || (same && !best_same_family) || (same == best_same_family && distance < best_distance)) {
            best = font;
            best_distance = distance;
            best_same_family = same;
        }
    }
    if (best) return best;
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (ctx && !ImGui::GetIO().Fonts->Fonts.empty()) return ImGui::GetIO().Fonts->Fonts[0];
    return nullptr;
}

void FontCache::set_display_scale(float scale) {
    if (!(scale > 0.0f) || scale == scale_) return;
    scale_ = scale;
    dirty_ = true;
}

namespace {

// Adds one font of `pixels` made of the named fonts, the first one as the
// font and the others merged into it; null when none of them resolves.
ImFont* add_merged(ImFontAtlas& atlas, const FontDefinitions& defs, const std::vector<std::string>& names,
                   float pixels, const char* label) {
    ImFont* font = nullptr;
    for (const std::string& name : names) {
        const FontData* data = defs.find(name);
        if (!data) continue;
        ImFontConfig cfg;
        cfg.SizePixels = pixels;
        cfg.MergeMode = font != nullptr;
        cfg.GlyphRanges = glyph_ranges;
        std::snprintf(cfg.Name, sizeof(cfg.Name), "%s %s", name.c_str(), label);
        if (!data->bytes) {
            font = atlas.AddFontDefault(&cfg);
            continue;
        }
        cfg.FontData = data->bytes->data();
        cfg.FontDataSize = static_cast<int>(data->bytes->size());
        cfg.FontDataOwnedByAtlas = false;
        font = atlas.AddFont(&cfg);
        // AddFont copies data it does not own; point it back at the one
        // shared buffer so a dozen sizes do not hold a dozen copies.
        ImFontConfig& stored = atlas.ConfigData.back();
        if (stored.FontData != data->bytes->data()) {
            if (stored.FontDataOwnedByAtlas) IM_FREE(stored.FontData);
            stored.FontData = data->bytes->data();
            stored.FontDataOwnedByAtlas = false;
        }
    }
    if (font) {
        // The embedded font names its own ellipsis (U+0085); let the build
        // pick "…" from the first font that has it.
        font->EllipsisChar = static_cast<ImWchar>(-1);
    }
    return font;
}

// Lends `from`'s glyphs, scaled to `to`'s size and sharing their place in
// the atlas, for every character `to` lacks.
void lend_glyphs(const ImFont& from, ImFont& to) {
    const float k = to.FontSize / from.FontSize;
    const float from_base = std::round(from.Ascent);
    const float to_base = std::round(to.Ascent);
    bool added = false;
    for (const ImFontGlyph& g : from.Glyphs) {
        ImWchar c = static_cast<ImWchar>(g.Codepoint);
        if (to.FindGlyphNoFallback(c)) continue;
        to.AddGlyph(nullptr, c, g.X0 * k, to_base + (g.Y0 - from_base) * k, g.X1 * k, to_base + (g.Y1 - from_base) * k,
                    g.U0, g.V0, g.U1, g.V1, g.AdvanceX * k);
        added = true;
    }
    if (added) to.BuildLookupTable();
}

}  // namespace

void FontCache::add_font(ImFontAtlas& atlas, int chain_index, int qp, bool fallback_only) {
    const std::vector<std::string>& chain = chains_[chain_index];
    const float points = static_cast<float>(qp) / 4.0f;
    char label[24];
    std::snprintf(label, sizeof(label), "%.2f", static_cast<double>(points));
    std::vector<std::string> names;
    for (const std::string& name : chain) {
        const FontData* data = defs_.find(name);
        if (!data || (fallback_only && data->bytes)) continue;
        if (name == shared_font_name && !fallback_only) continue;  // lent after the build
        names.push_back(name);
    }
    ImFont* font = add_merged(atlas, defs_, names, points * scale_, label);
    if (!font) font = add_merged(atlas, defs_, {"default"}, points * scale_, label);
    font->Scale = 1.0f / scale_;
    baked_[Key{chain_index, qp}] = font;
}

bool FontCache::rebuild_between_frames(ImFontAtlas& atlas) {
    if (!dirty_ && atlas.IsBuilt()) return false;
    IM_ASSERT(!atlas.Locked && "fonts can only be rebuilt between frames");
    if (atlas.Locked) return false;
    if (!defs_.find("default")) defs_.fonts.push_back({"default", FontData{}});

    std::vector<ImFont*> shared;
    auto fill = [&](bool fallback_only) {
        atlas.Clear();
        atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
        baked_.clear();
        shared.clear();
        if (wanted_.empty()) wanted_.emplace(Key{family_chain_[0], 15 * 4}, false);
        for (auto& [key, baked] : wanted_) add_font(atlas, key.chain, key.quarter_points, fallback_only);
        if (!fallback_only && defs_.find(shared_font_name))
            for (float px : shared_pixel_sizes)
                shared.push_back(add_merged(atlas, defs_, {shared_font_name}, px * scale_, "shared"));
        return atlas.Build();
    };
    build_failed_ = !fill(false);
    // The files were checked when they were read, so this should not happen;
    // if it does, the embedded font at every size keeps the interface usable.
    if (build_failed_) fill(true);

    if (!shared.empty()) {
        for (const auto& [key, font] : baked_) {
            const std::vector<std::string>& chain = chains_[key.chain];
            if (std::find(chain.begin(), chain.end(), shared_font_name) == chain.end()) continue;
            // The smallest shared size at least as large as the font, else the largest.
            const ImFont* from = shared.back();
            for (const ImFont* s : shared)
                if (s->FontSize >= font->FontSize) {
                    from = s;
                    break;
                }
            lend_glyphs(*from, *font);
        }
    }
    // The font data stay with our shared buffers; drop the atlas's build
    // input (configs, glyph lists) once the glyphs are baked.
    atlas.ClearInputData();
    for (auto& [key, baked] : wanted_) baked = true;

    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (ctx && ImGui::GetIO().Fonts == &atlas) ImGui::GetIO().FontDefault = cached_font(FontFamily::Proportional, 15.0f);
    dirty_ = false;
    ++rebuilds_;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

std::map<ImGuiContext*, std::unique_ptr<FontCache>>& registry() {
    static std::map<ImGuiContext*, std::unique_ptr<FontCache>> caches;
    return caches;
}

void forget_cache(ImGuiContext* ctx, ImGuiContextHook*) { registry().erase(ctx); }

}  // namespace

void setup_fonts(ImGuiContext* ctx, const FontCandidates& candidates) {
    if (!ctx) ctx = ImGui::GetCurrentContext();
    if (!ctx) return;
    auto& caches = registry();
    bool hooked = caches.count(ctx) > 0;
    caches[ctx] = std::make_unique<FontCache>(build_font_definitions(candidates));
    if (!hooked) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = forget_cache;
        ImGui::AddContextHook(ctx, &hook);
    }
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx);
    caches[ctx]->rebuild_between_frames(*ImGui::GetIO().Fonts);
    ImGui::SetCurrentContext(previous);
}

FontCache* font_cache(ImGuiContext* ctx) {
    if (!ctx) ctx = ImGui::GetCurrentContext();
    auto& caches = registry();
    auto it = caches.find(ctx);
    return it == caches.end() ? nullptr : it->second.get();
}

ImFont* cached_font(FontFamily family, float size) {
    if (FontCache* cache = font_cache()) return cache->font_for(family, size);
    return ImGui::GetCurrentContext() ? ImGui::GetFont() : nullptr;
}

bool rebuild_fonts_between_frames() {
    FontCache* cache = font_cache();
    if (!cache) return false;
    if (!cache->rebuild_between_frames(*ImGui::GetIO().Fonts)) return false;
    fonts_rebuilt();  // laid-out text holds fonts of the old atlas
    return true;
}

}  // namespace qv
