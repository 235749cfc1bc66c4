// Fonts on Dear ImGui's dynamic atlas: setting up the families (reading and
// opening the files), and the frame that first draws a new size, which renders
// its glyphs during the frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1440, 900));
        ImGui::Begin("w");
        ImGui::GetWindowDrawList()->AddText(qv::context_font(qv::FontFamily::Proportional, size), size,
                                            ImGui::GetCursorScreenPos(), IM_COL32_WHITE,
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

// An editor font size not drawn before (the settings' size slider): its glyphs
// are rendered within the frame; the slowest of these frames is the figure.
void BM_FrameWithANewSize(benchmark::State& state) {
    Context c;
    qv::setup_fonts();
    c.frame(15.0f);
    float size = 17.0f;
    double slowest = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        c.frame(size);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        size += 3.0f;
    }
    state.counters["slowest_ms"] = slowest;
    report_atlas(state);
}
BENCHMARK(BM_FrameWithANewSize)->Unit(benchmark::kMillisecond)->Iterations(25);

void BM_FrameWithKnownSizes(benchmark::State& state) {
    Context c;
    qv::setup_fonts();
    c.frame(15.0f);
    for (auto _ : state) c.frame(15.0f);
}
BENCHMARK(BM_FrameWithKnownSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
