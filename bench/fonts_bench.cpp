// Fonts on Dear ImGui's dynamic atlas: setting up the families (reading and
// opening the files), and the frame that first draws a new size, which renders
// its glyphs during the frame.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/fonts.hpp"
#include "app/headless.hpp"

namespace {

struct Context {
    ImGuiContext* ctx = ImGui::CreateContext();
    qv::FakeRenderer renderer;
    Context() {
        ImGui::SetCurrentContext(ctx);
        qv::prepare_headless_context(1440, 900);
    }
    ~Context() { ImGui::DestroyContext(ctx); }
    void frame(float size) {
        ImGui::NewFrame();
        ImGui::Begin("w");
        ImGui::GetWindowDrawList()->AddText(qv::context_font(qv::FontFamily::Proportional, size), size,
                                            ImVec2(0, 0), IM_COL32_WHITE,
                                            "Eisbären leben auf dem Meereis und verbinden enorme Stärke mit "
                                            "großer Ausdauer; 0123456789 ÄÖÜäöüß „Zitat“ – 🗀 📌 ✨ 中文 日本語");
        ImGui::End();
        ImGui::Render();
        renderer.render(ImGui::GetDrawData());
    }
};

void report_atlas(benchmark::State& state) {
    const ImTextureData* tex = ImGui::GetIO().Fonts->TexData;
    state.counters["atlas_w"] = tex->Width;
    state.counters["atlas_h"] = tex->Height;
    state.counters["fonts"] = ImGui::GetIO().Fonts->Fonts.Size;
}

void BM_FontDefinitions(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qv::build_font_definitions());
}
BENCHMARK(BM_FontDefinitions)->Unit(benchmark::kMillisecond);

void BM_SetupAndFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Context c;
        qv::setup_fonts();
        c.frame(15.0f);
        report_atlas(state);
    }
}
BENCHMARK(BM_SetupAndFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FrameWithANewSize(benchmark::State& state) {
    Context c;
    qv::setup_fonts();
    c.frame(15.0f);
    float size = 40.0f;
    for (auto _ : state) {
        c.frame(size);
        size += 1.0f;
    }
    report_atlas(state);
}
BENCHMARK(BM_FrameWithANewSize)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FrameWithKnownSizes(benchmark::State& state) {
    Context c;
    qv::setup_fonts();
    c.frame(15.0f);
    for (auto _ : state) c.frame(15.0f);
}
BENCHMARK(BM_FrameWithKnownSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
