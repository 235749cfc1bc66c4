#include "app/fonts.hpp"

#include "editor/font_provider.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <misc/freetype/imgui_freetype.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qv {

namespace {

constexpr std::array<std::string_view, font_family_count> family_names = {"proportional", "monospace", "bold",
                                                                          "italic", "heavy"};

// Fonts are added at the body text size; merged members are sized relative
// to it. Symbola's pictographs are small and thin for their em square next to
// DejaVu's letters: drawn larger and a little darker they read as icons.
constexpr float symbol_scale = 1.3f;
constexpr float symbol_ink = 1.3f;
// Symbola holds a few CJK characters; all of them come from the CJK font.
constexpr ImWchar symbol_exclusions[] = {0x2E80, 0x9FFF, 0xAC00, 0xD7AF, 0xF900, 0xFAFF, 0xFE30, 0xFE4F, 0xFF00, 0xFFEF, 0};
constexpr const char* symbol_font_name = "ui-symbols";
// With a Hangul font at the end of the chain the Korean letters and syllables
// come from it, not a stray few from the CJK font (it has three syllables);
// the conjoining letters (U+1100) only the CJK font has.
constexpr ImWchar hangul_ranges[] = {0x3130, 0x318F, 0xAC00, 0xD7AF, 0};
constexpr const char* cjk_font_name = "default-fallback";
constexpr const char* hangul_font_name = "default-hangul";

}  // namespace

FontBytes::FontBytes(std::vector<unsigned char> bytes)
    : owned_(std::move(bytes)), data_(owned_.data()), size_(owned_.size()) {}

FontBytes::FontBytes(const unsigned char* mapped, std::size_t size) : data_(mapped), size_(size), mapped_(true) {}

FontBytes::~FontBytes() {
    if (mapped_) munmap(const_cast<unsigned char*>(data_), size_);
}

std::shared_ptr<const FontBytes> FontBytes::map_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* mapped = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size <= std::numeric_limits<int>::max())
        mapped = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);  // the mapping stays
    if (mapped == MAP_FAILED) return nullptr;
    return std::shared_ptr<const FontBytes>(
        new FontBytes(static_cast<const unsigned char*>(mapped), static_cast<std::size_t>(st.st_size)));
}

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
        {"hangul",
         {"/usr/share/fonts/truetype/nanum/NanumSquareR.ttf", "/usr/share/fonts/TTF/NanumSquareR.ttf"}},
    };
    return table;
}

bool is_usable_font(const FontBytes& bytes) {
    if (bytes.size() == 0) return false;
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
    load_system_font(defs, cjk_font_name, "fallback", candidates);
    load_system_font(defs, hangul_font_name, "hangul", candidates);
    defs.family(FontFamily::Proportional) = {"default"};
    defs.family(FontFamily::Monospace) = {"default"};
    return defs;
}

std::optional<std::string> load_system_font(FontDefinitions& defs, const std::string& name,
                                            std::string_view style_key, const FontCandidates& candidates) {
    auto it = candidates.find(style_key);
    if (it == candidates.end()) return std::nullopt;
    for (const std::string& path : it->second) {
        // Families that name the same file share one mapping.
        std::shared_ptr<const FontBytes> bytes;
        for (const auto& [n, existing] : defs.fonts)
            if (existing.bytes && existing.path == path) bytes = existing.bytes;
        if (!bytes) bytes = FontBytes::map_file(path);
        if (!bytes || !is_usable_font(*bytes)) continue;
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
    for (const char* fallback : {cjk_font_name, hangul_font_name})
        if (defs.find(fallback))
            for (auto& family : defs.families) family.push_back(fallback);
    return defs;
}

// ---------------------------------------------------------------------------

FontSet::FontSet(FontDefinitions defs) : defs_(std::move(defs)) {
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
}

namespace {

// Dear ImGui copies font data it is not given to own, once for every font that
// merges it: four families would keep four copies of Symbola and of the CJK
// fonts. Data handed over as the atlas's own is used as it is; this loader (the
// FreeType one otherwise) gives the ownership back as the font is opened, so
// the atlas never frees our buffer, on failure neither. The buffers outlive the
// atlas: the font set goes with the context, after its atlas.
bool open_shared_font(ImFontAtlas* atlas, ImFontConfig* src) {
    src->FontDataOwnedByAtlas = false;
    return ImGuiFreeType::GetFontLoader()->FontSrcInit(atlas, src);
}

const ImFontLoader* shared_data_loader() {
    static const ImFontLoader loader = [] {
        ImFontLoader l = *ImGuiFreeType::GetFontLoader();
        l.Name = "FreeType, shared font data";
        // The library is the atlas's, set up by the atlas's own FreeType loader.
        l.LoaderInit = nullptr;
        l.LoaderShutdown = nullptr;
        l.FontSrcInit = open_shared_font;
        return l;
    }();
    return &loader;
}

// Adds one font made of the named fonts, the first that loads as the font and
// the others merged into it; null when none of them loads.
ImFont* add_merged(ImFontAtlas& atlas, const FontDefinitions& defs, const std::vector<std::string>& names) {
    ImFont* font = nullptr;
    const bool has_hangul_font =
        std::find(names.begin(), names.end(), hangul_font_name) != names.end() && defs.find(hangul_font_name);
    for (const std::string& name : names) {
        const FontData* data = defs.find(name);
        if (!data) continue;
        ImFontConfig cfg;
        cfg.MergeMode = font != nullptr;
        const bool symbols = cfg.MergeMode && name == symbol_font_name;
        cfg.SizePixels = base_font_size * (symbols ? symbol_scale : 1.0f);
        if (symbols) {
            cfg.RasterizerMultiply = symbol_ink;
            cfg.GlyphExcludeRanges = symbol_exclusions;
        }
        if (cfg.MergeMode && name == cjk_font_name && has_hangul_font) cfg.GlyphExcludeRanges = hangul_ranges;
        cfg.Flags |= ImFontFlags_NoLoadError;
        std::snprintf(cfg.Name, sizeof(cfg.Name), "%s", name.c_str());
        ImFont* added = nullptr;
        if (!data->bytes) {
            added = atlas.AddFontDefault(&cfg);
        } else {
            // Read only: with the data not the atlas's, neither Dear ImGui nor FreeType writes to it.
            cfg.FontData = const_cast<unsigned char*>(data->bytes->data());
            cfg.FontDataSize = static_cast<int>(data->bytes->size());
            cfg.FontDataOwnedByAtlas = true;  // no copy; ours again once opened (above)
            cfg.FontLoader = shared_data_loader();
            added = atlas.AddFont(&cfg);
        }
        if (added) font = added;
    }
    return font;
}

}  // namespace

void FontSet::add_to(ImFontAtlas& atlas) {
    if (!fonts_.empty()) return;
    for (const std::vector<std::string>& chain : chains_) {
        ImFont* font = add_merged(atlas, defs_, chain);
        // The files were checked when they were read, so this should not
        // happen; if it does, the embedded font keeps the interface usable.
        if (!font) font = add_merged(atlas, defs_, {"default"});
        fonts_.push_back(font);
    }
}

ImFont* FontSet::font(FontFamily family) const {
    const int chain = family_chain_[static_cast<int>(family)];
    return chain < static_cast<int>(fonts_.size()) ? fonts_[chain] : nullptr;
}

// ---------------------------------------------------------------------------

namespace {

std::map<ImGuiContext*, std::unique_ptr<FontSet>>& registry() {
    static std::map<ImGuiContext*, std::unique_ptr<FontSet>> sets;
    return sets;
}

void forget_set(ImGuiContext* ctx, ImGuiContextHook*) { registry().erase(ctx); }

}  // namespace

void setup_fonts(ImGuiContext* ctx, const FontCandidates& candidates) {
    if (!ctx) ctx = ImGui::GetCurrentContext();
    if (!ctx) return;
    auto& sets = registry();
    if (sets.count(ctx)) return;
    auto set = std::make_unique<FontSet>(build_font_definitions(candidates));
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    set->add_to(*io.Fonts);
    io.FontDefault = set->font(FontFamily::Proportional);
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = forget_set;
    ImGui::AddContextHook(ctx, &hook);
    ImGui::SetCurrentContext(previous);
    sets[ctx] = std::move(set);
}

FontSet* font_set(ImGuiContext* ctx) {
    if (!ctx) ctx = ImGui::GetCurrentContext();
    auto& sets = registry();
    auto it = sets.find(ctx);
    return it == sets.end() ? nullptr : it->second.get();
}

ImFont* context_font(FontFamily family, float) {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (FontSet* set = font_set(ctx)) {
        ImFont* font = set->font(family);
        // Dear ImGui renders its current font at the display's pixel density;
        // text drawn directly with another font gets the same.
        if (font && ctx) font->CurrentRasterizerDensity = ctx->FontRasterizerDensity;
        return font;
    }
    return ctx ? ImGui::GetFont() : nullptr;
}

}  // namespace qv
