#pragma once
// Fonts: the system's UI font files, the five families the widgets ask for,
// and the cache of baked (family, size) fonts in Dear ImGui's atlas.
//
// Dear ImGui bakes one font per pixel size, and its atlas may only change
// between frames. Widgets therefore ask `font_for(family, size)` every frame
// and never keep the pointer; a size that is not baked yet is recorded and
// served by the nearest baked size of the family until the frame loop's
// `rebuild_fonts_between_frames` bakes it before the next frame. Draw with
// the size you asked for (ImDrawList::AddText(font, size, ...)) and the
// stand-in scales to it.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/model/layout_job.hpp"

struct ImFont;
struct ImFontAtlas;
struct ImGuiContext;

namespace qv {

// FontFamily (proportional, monospace, bold, italic, heavy) is the text layer's.
inline constexpr int font_family_count = 5;

// "proportional", "monospace", "bold", "italic", "heavy".
std::string_view font_family_name(FontFamily family);
std::optional<FontFamily> font_family_named(std::string_view name);

// A font registered under a name. `bytes` is the whole file, read once and
// shared by every baked size; null stands for Dear ImGui's embedded default
// font (ProggyClean, ASCII only), which always resolves.
struct FontData {
    std::string path;
    std::shared_ptr<std::vector<unsigned char>> bytes;
};

struct FontDefinitions {
    std::vector<std::pair<std::string, FontData>> fonts;  // by name, in registration order
    // For each family the font names in order; for each character the first
    // font of the list that has a glyph for it is used.
    std::array<std::vector<std::string>, font_family_count> families;

    const FontData* find(std::string_view name) const;
    std::vector<std::string>& family(FontFamily f) { return families[static_cast<int>(f)]; }
    const std::vector<std::string>& family(FontFamily f) const { return families[static_cast<int>(f)]; }
};

// Candidate files by style key ("regular", "bold", "heavy", "italic",
// "mono", "symbols", and "fallback" for the built-in lists), tried in order.
using FontCandidates = std::map<std::string, std::vector<std::string>, std::less<>>;
const FontCandidates& system_font_candidates();

// True when FreeType opens the data as a scalable font face with glyphs.
// Dear ImGui's atlas build fails as a whole on one bad font, so every file is
// checked before it is registered.
bool is_usable_font(const std::vector<unsigned char>& bytes);

// Our stand-in for the toolkit's built-in definitions: "default" (the
// embedded ProggyClean) and, when its file is there, "default-fallback"
// (Droid Sans Fallback, for full-width forms such as "＋"). Both the
// proportional and the monospace family list them in that order.
FontDefinitions default_font_definitions(const FontCandidates& candidates);

// Registers the first candidate file of the style key that can be read whole
// and is a usable font under `name` (replacing an entry of that name) and
// returns the name; unreadable or unusable files are skipped silently, and
// without any none is registered.
std::optional<std::string> load_system_font(FontDefinitions& defs, const std::string& name,
                                            std::string_view style_key, const FontCandidates& candidates);

// The style font, or when it is none the regular font when that exists; then
// every entry of `builtin`; then the symbol font when it exists.
std::vector<std::string> font_family_list(const std::optional<std::string>& regular,
                                          const std::vector<std::string>& builtin,
                                          const std::optional<std::string>& symbols,
                                          const std::optional<std::string>& style);

// The families: proportional, monospace, "bold", "heavy" and "italic" from
// the UI fonts, the built-in lists and the symbol font.
FontDefinitions build_font_definitions(const FontCandidates& candidates = system_font_candidates());

class FontCache {
public:
    explicit FontCache(FontDefinitions defs);

    const FontDefinitions& definitions() const { return defs_; }

    // The font for (family, size in points) in the atlas as it stands; never
    // null once the atlas has been built. A missing size is recorded and the
    // nearest baked size of the family stands in. The pointer is good for the
    // current frame only.
    ImFont* font_for(FontFamily family, float size);
    // Asks for a size to be baked at the next rebuild without using it.
    void request(FontFamily family, float size);
    // Whether (family, size) is baked in the atlas now.
    bool has(FontFamily family, float size) const;
    // Asked for but not baked yet.
    std::vector<std::pair<FontFamily, float>> missing() const;

    // Pixels per point of the framebuffer; fonts are baked at size x scale
    // and drawn at their size in points. A change rebakes every font.
    void set_display_scale(float scale);

    // Rebuilds the atlas when sizes are missing (or it was never built) and
    // returns true when it did, i.e. when the renderer must upload a new font
    // texture. Only between frames: the atlas is locked inside one.
    bool rebuild_between_frames(ImFontAtlas& atlas);

    // Sizes baked from the start so that the first frames miss nothing.
    static const std::vector<std::pair<FontFamily, float>>& prebaked_sizes();

    int rebuild_count() const { return rebuilds_; }
    bool last_build_failed() const { return build_failed_; }

private:
    // A family is identified by its font list: families with equal lists
    // (say "bold" and "heavy" when both use one file) share baked fonts.
    struct Key {
        int chain;
        int quarter_points;
        auto operator<=>(const Key&) const = default;
    };
    Key key_for(FontFamily family, float size) const;
    void add_font(ImFontAtlas& atlas, int chain, int quarter_points, bool fallback_only);

    FontDefinitions defs_;
    std::vector<std::vector<std::string>> chains_;
    std::array<int, font_family_count> family_chain_{};
    std::map<Key, ImFont*> baked_;
    std::map<Key, bool> wanted_;  // every size ever asked for; true once baked
    float scale_ = 1.0f;
    bool dirty_ = true;
    bool build_failed_ = false;
    int rebuilds_ = 0;
};

// Reads the system fonts, attaches a font cache with the pre-baked sizes to
// the context (null: the current one), replacing an earlier one, and builds
// the atlas. The cache goes with the context when it is destroyed.
void setup_fonts(ImGuiContext* ctx = nullptr, const FontCandidates& candidates = system_font_candidates());

// The cache attached to the context (null: the current one), or null.
FontCache* font_cache(ImGuiContext* ctx = nullptr);

// font_for of the current context's cache; without a cache the current font.
// setup_fonts installs it as the text field's font provider.
ImFont* cached_font(FontFamily family, float size);

// For the frame loop, after the backends' NewFrame and before ImGui::NewFrame:
// bakes the sizes asked for during the last frames. Returns true when the
// font texture must be recreated (ImGui_ImplOpenGL3_DestroyFontsTexture and
// ImGui_ImplOpenGL3_CreateFontsTexture).
bool rebuild_fonts_between_frames();

}  // namespace qv
