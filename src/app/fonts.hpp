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

// The bytes of a font file, read-only: mapped from the file (only the parts
// the drawn glyphs need are ever read into memory), or held in memory.
class FontBytes {
public:
    explicit FontBytes(std::vector<unsigned char> bytes);
    // The whole file mapped; null when it cannot be opened, is empty or is
    // larger than Dear ImGui takes (2 GiB).
    static std::shared_ptr<const FontBytes> map_file(const std::string& path);
    ~FontBytes();
    FontBytes(const FontBytes&) = delete;
    FontBytes& operator=(const FontBytes&) = delete;

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    FontBytes(const unsigned char* mapped, std::size_t size);
    std::vector<unsigned char> owned_;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

// A font registered under a name. `bytes` is the whole file, opened once; null
// stands for Dear ImGui's embedded default font (ProggyClean, ASCII only),
// which always resolves.
struct FontData {
    std::string path;
    std::shared_ptr<const FontBytes> bytes;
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
bool is_usable_font(const FontBytes& bytes);

// Our stand-in for the toolkit's built-in definitions: "default" (the
// embedded ProggyClean), listed by the proportional and the monospace family,
// and, when their files are there, "default-fallback" (Droid Sans Fallback:
// Chinese and Japanese, full-width forms such as "＋") and "default-hangul"
// (Nanum Square: the Korean letters and syllables), registered for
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
// "default-fallback" and "default-hangul" when they are there (DejaVu, then
// Symbola, then Droid Sans Fallback, then the Hangul font: CJK glyphs never
// stand in for symbols either font has, and all of Korean comes from one font).
FontDefinitions build_font_definitions(const FontCandidates& candidates = system_font_candidates());

// The fonts of the five families in Dear ImGui's atlas: one font per distinct
// family list, its members merged in order (for each character the first
// member that has it draws it). Fonts have no fixed size: glyphs are rendered
// at the size they are drawn at, when first drawn, during the frame.
class FontSet {
public:
    explicit FontSet(FontDefinitions defs);

    const FontDefinitions& definitions() const { return defs_; }

    // Adds the fonts to the atlas, once. The atlas draws from the definitions'
    // buffers (one per file, however many families merge it) and never frees
    // them; the set keeps them, so it must outlive the atlas.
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
