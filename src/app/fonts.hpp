#pragma once
// Fonts: the system's UI font files, the five families the widgets ask for,
// and their fonts in Dear ImGui's atlas.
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

// A font registered under a name. `bytes` is the whole file, read once; null
// stands for Dear ImGui's embedded default font (ProggyClean, ASCII only),
// which always resolves.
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

// True when FreeType opens the data as a scalable font face with glyphs; a
// file that is not is never registered.
bool is_usable_font(const std::vector<unsigned char>& bytes);

// Our stand-in for the toolkit's built-in definitions: "default" (the
// embedded ProggyClean), listed by the proportional and the monospace family,
// and, when its file is there, "default-fallback" (Droid Sans Fallback: Chinese,
// Japanese and Korean, full-width forms such as "＋"), registered for
// build_font_definitions to put last in every family.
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
// the UI fonts, the built-in lists and the symbol font, each ending with
// "default-fallback" when it is there (DejaVu, then Symbola, then Droid Sans
// Fallback: CJK glyphs never stand in for symbols either font has).
FontDefinitions build_font_definitions(const FontCandidates& candidates = system_font_candidates());

// The fonts of the five families in Dear ImGui's atlas: one font per distinct
// family list, its members merged in order (for each character the first
// member that has it draws it). Fonts have no fixed size: glyphs are rendered
// at the size they are drawn at, when first drawn, during the frame.
class FontSet {
public:
    explicit FontSet(FontDefinitions defs);

    const FontDefinitions& definitions() const { return defs_; }

    // Adds the fonts to the atlas, once; the atlas keeps the font data.
    void add_to(ImFontAtlas& atlas);
    // The family's font; null before add_to.
    ImFont* font(FontFamily family) const;
    // Fonts in the atlas (families with equal lists share one).
    std::size_t font_count() const { return fonts_.size(); }

private:
    FontDefinitions defs_;
    std::vector<std::vector<std::string>> chains_;
    std::array<int, font_family_count> family_chain_{};
    std::vector<ImFont*> fonts_;
};

// The body text size of the widget style (the fonts' nominal size).
inline constexpr float base_font_size = 15.0f;

// Reads the system fonts and adds them to the context's atlas (null: the
// current context) as a font set attached to the context, the proportional
// font as the default one. Once per context; the set goes with the context.
void setup_fonts(ImGuiContext* ctx = nullptr, const FontCandidates& candidates = system_font_candidates());

// The set attached to the context (null: the current one), or null.
FontSet* font_set(ImGuiContext* ctx = nullptr);

// The family's font of the current context's set, to be drawn at `size`
// (ImDrawList::AddText(font, size, ...), ImGui::PushFont(font, size)); without
// a set the current font. setup_fonts installs it as the text field's font
// provider.
ImFont* context_font(FontFamily family, float size);

}  // namespace qv
