/*
 * Keeps one process-wide font provider with a generation counter, and falls back to ImGui's own
 * fonts whenever the provider is empty or returns null.
 */
#include "editor/font_provider.hpp"

#include <imgui.h>

namespace qv {

namespace {
FontProvider& provider_slot() {
    static FontProvider p;
    return p;
}
std::uint64_t& generation_slot() {
    // Starts at 1, so a cache key initialised to 0 matches no generation.
    static std::uint64_t g = 1;
    return g;
}
}  // namespace

void set_font_provider(FontProvider provider) {
    provider_slot() = std::move(provider);
    ++generation_slot();
}

ImFont* font_for(FontFamily family, float size) {
    if (const FontProvider& p = provider_slot()) {
        if (ImFont* f = p(family, size)) return f;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (io.FontDefault) return io.FontDefault;
    if (io.Fonts && io.Fonts->Fonts.Size > 0) return io.Fonts->Fonts[0];
    return ImGui::GetFont();
}

std::uint64_t font_generation() { return generation_slot(); }

}  // namespace qv
