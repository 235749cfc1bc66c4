// Font atlas builds: the start-up build with the pre-baked sizes, and one
// rebuild after a single new size (what a frame that asks for one costs).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/fonts.hpp"

namespace {

struct Context {
    ImGuiContext* ctx = ImGui::CreateContext();
    ~Context() { ImGui::DestroyContext(ctx); }
};

void report_atlas(benchmark::State& state) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    state.counters["atlas_w"] = atlas->TexWidth;
    state.counters["atlas_h"] = atlas->TexHeight;
    state.counters["fonts"] = atlas->Fonts.Size;
    int glyphs = 0;
    for (ImFont* f : atlas->Fonts) glyphs += f->Glyphs.Size;
    state.counters["glyphs"] = glyphs;
    state.counters["glyphs0"] = atlas->Fonts[0]->Glyphs.Size;
}

void BM_FontDefinitions(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qv::build_font_definitions());
}
BENCHMARK(BM_FontDefinitions)->Unit(benchmark::kMillisecond);

void BM_StartupAtlas(benchmark::State& state) {
    const qv::FontDefinitions defs = qv::build_font_definitions();
    for (auto _ : state) {
        Context c;
        qv::FontCache cache(defs);
        cache.rebuild_between_frames(*ImGui::GetIO().Fonts);
        unsigned char* pixels;
        int w, h;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        report_atlas(state);
    }
}
BENCHMARK(BM_StartupAtlas)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RebuildForOneNewSize(benchmark::State& state) {
    Context c;
    qv::FontCache cache(qv::build_font_definitions());
    cache.rebuild_between_frames(*ImGui::GetIO().Fonts);
    float size = 40.0f;
    for (auto _ : state) {
        cache.request(qv::FontFamily::Proportional, size);
        size += 0.25f;
        cache.rebuild_between_frames(*ImGui::GetIO().Fonts);
    }
    report_atlas(state);
}
BENCHMARK(BM_RebuildForOneNewSize)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FontForBakedSize(benchmark::State& state) {
    Context c;
    qv::FontCache cache(qv::build_font_definitions());
    cache.rebuild_between_frames(*ImGui::GetIO().Fonts);
    for (auto _ : state) benchmark::DoNotOptimize(cache.font_for(qv::FontFamily::Bold, 20.0f));
}
BENCHMARK(BM_FontForBakedSize);

}  // namespace
