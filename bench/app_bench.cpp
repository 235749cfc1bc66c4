// The whole application's idle frame, headless, on the standard 10,000-note vault.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/app.hpp"
#include "app/headless.hpp"
#include "bench_vault.hpp"
#include "store/settings.hpp"
#include "test_support.hpp"

namespace {

void BM_IdleFrame10kNotes(benchmark::State& state) {
    const auto vault = qv::standard_bench_vault();
    if (vault.empty()) {
        state.SkipWithError("no benchmark vault");
        return;
    }
    qv::TempDir config;
    qv::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    qv::AppConfig c;
    c.add_recent_vault(vault);
    c.save();
    qv::Headless ui;
    auto app = qv::App::create({}, ui.now());
    for (int i = 0; i < 3; ++i) ui.frame(*app);
    for (auto _ : state) ui.frame(*app);  // the clock moves 1/60 s a frame: no rescan inside
    state.counters["notes"] = static_cast<double>(app->vault ? app->vault->notes.size() : 0);
}
BENCHMARK(BM_IdleFrame10kNotes)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
