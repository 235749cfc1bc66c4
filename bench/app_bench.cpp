// The whole application, headless, on the benchmark vaults (10,000 and 50,000
// notes), through the real timer path: the clock moves as it would in the
// window, so the autosave, the rename timer and the four-second rescan run
// where they fall. Times are the UI thread's own CPU time (drawing on the GPU
// is not part of it).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include <imgui.h>

#include "app/headless.hpp"
#include "bench_vault.hpp"
#include "store/fs.hpp"
#include "store/settings.hpp"
#include "test_support.hpp"

namespace {

double thread_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// About `words` words of plain paragraphs under one heading.
std::string long_note(int words) {
    const char* w[] = {"Garten", "und", "Wege", "mit", "einem", "langen", "Satz", "über", "Bäume", "im", "Herbst",
                       "der", "Weg", "führt", "weiter", "zum", "See"};
    std::string out = "# Langer Text\n\n";
    for (int i = 0; i < words; ++i) {
        out += w[(i * 7 + i / 13) % 17];
        out += (i % 60 == 59) ? ".\n\n" : " ";
    }
    return out + "\n";
}

// An App as start-up builds it, over a private copy of a benchmark vault
// that also holds one note of 5,000 words.
struct AppBench {
    qv::BenchVaultCopy copy;
    qv::TempDir config;
    std::unique_ptr<qv::ScopedEnv> xdg;
    std::unique_ptr<qv::Headless> ui;
    std::unique_ptr<qv::App> app;
    std::filesystem::path long_path;

    explicit AppBench(int notes) : copy(notes) {
        if (copy.root.empty()) return;
        long_path = copy.root / "Langer Text.md";
        if (!qv::write_file_safe(long_path, long_note(5000))) return;
        xdg = std::make_unique<qv::ScopedEnv>("XDG_CONFIG_HOME", config.path().c_str());
        qv::AppConfig c;
        c.add_recent_vault(copy.root);
        c.save();
        ui = std::make_unique<qv::Headless>();
        app = qv::App::create({}, ui->now());
        for (int i = 0; i < 3; ++i) ui->frame(*app);
    }
    // Kept as they are at the end of the run: the interface's fonts and
    // contexts are torn down by the run's own exit, only the vault copy goes.
    ~AppBench() {
        (void)app.release();
        (void)ui.release();
    }
    bool ready() const { return app && app->vault; }
    void frame() { ui->frame(*app); }
};

AppBench* bench_for(benchmark::State& state, int notes) {
    static std::map<int, std::unique_ptr<AppBench>> made;
    auto& b = made[notes];
    if (!b) b = std::make_unique<AppBench>(notes);
    if (!b->ready()) {
        state.SkipWithError("no benchmark vault (see tests/bench_vault.hpp)");
        return nullptr;
    }
    // Back to this App's interface context: whatever another benchmark's
    // context left to do is done before the timing starts.
    for (int i = 0; i < 3; ++i) b->frame();
    return b.get();
}

// Frames at 60 per second with nothing to do; every 240th runs the rescan.
void idle_frames(benchmark::State& state, int notes) {
    AppBench* b = bench_for(state, notes);
    if (!b) return;
    for (auto _ : state) b->frame();
    state.counters["notes"] = static_cast<double>(b->app->vault->notes.size());
}
void BM_IdleFrame10kNotes(benchmark::State& state) { idle_frames(state, 10000); }
BENCHMARK(BM_IdleFrame10kNotes)->Unit(benchmark::kMicrosecond)->Iterations(1200);
void BM_IdleFrame50kNotes(benchmark::State& state) { idle_frames(state, 50000); }
BENCHMARK(BM_IdleFrame50kNotes)->Unit(benchmark::kMicrosecond)->Iterations(1200);

// Wake-ups four seconds apart, each a frame with its rescan, as the idle
// window draws them; `before` runs ahead of each (untimed). Reports the UI
// thread's CPU per wake-up, the largest, and the walks the rescans did.
template <class Before>
void wake_ups(benchmark::State& state, AppBench& b, Before before) {
    const std::size_t walks = b.app->vault->full_scans;
    double cpu = 0, most = 0;
    for (auto _ : state) {
        before();
        b.ui->advance(4.0f);
        const double start = thread_cpu_seconds();
        b.frame();
        const double took = thread_cpu_seconds() - start;
        cpu += took;
        most = std::max(most, took);
        state.SetIterationTime(took);
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
    state.counters["max_ms"] = most * 1e3;
    state.counters["walks"] = static_cast<double>(b.app->vault->full_scans - walks);
}

// Nothing changed.
void BM_WakeUpFrame(benchmark::State& state) {
    if (AppBench* b = bench_for(state, static_cast<int>(state.range(0)))) wake_ups(state, *b, [] {});
}
BENCHMARK(BM_WakeUpFrame)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// Another program rewrote one note file before each: the rescan reads that
// file again and the lists take in just that note.
void BM_WakeUpFrameOneChangedElsewhere(benchmark::State& state) {
    AppBench* b = bench_for(state, static_cast<int>(state.range(0)));
    if (!b) return;
    const std::filesystem::path file = b->app->vault->notes[b->app->vault->notes.size() / 3].path;
    const auto text = qv::read_file(file);
    if (!text) {
        state.SkipWithError("note file could not be read");
        return;
    }
    long tick = 0;
    const auto change = [&] {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << *text << "\nNachtrag " << ++tick << "\n";
    };
    change();  // the first time the note comes to the top of the list
    b->ui->advance(4.0f);
    b->frame();
    wake_ups(state, *b, change);
}
BENCHMARK(BM_WakeUpFrameOneChangedElsewhere)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// Typing into the 5,000-word note at ten keys a second, with a pause of two
// seconds after every 40 keys (so the autosave and the rename timer run):
// each key is pressed, its character arrives and it is released, as the
// window hands them over. Reports the frames each key took, the UI thread's
// CPU per frame, and the key-to-frame time (the CPU of the frame that shows
// the key) at the 50th, 90th and 99th percentile and at most.
void BM_TypingIn5000WordNote(benchmark::State& state) {
    AppBench* b = bench_for(state, static_cast<int>(state.range(0)));
    if (!b) return;
    qv::App& app = *b->app;
    app.open_note(b->long_path);
    app.editor.focus_request = std::make_pair(std::size_t{0}, std::size_t{200});
    for (int i = 0; i < 3; ++i) b->frame();
    std::vector<double> key_to_frame;
    double frame_cpu = 0;
    std::size_t frames = 0, keys = 0;
    for (auto _ : state) {
        const double key_start = thread_cpu_seconds();
        b->ui->input().key(ImGuiKey_X, true);
        b->ui->input().character(U'x');
        b->ui->input().key(ImGuiKey_X, false);
        double first = 0;
        int n = 0;
        do {
            const double start = thread_cpu_seconds();
            b->frame();
            const double took = thread_cpu_seconds() - start;
            if (n == 0) first = took;
            frame_cpu += took;
            ++n;
        } while (b->ui->input().pending());
        state.SetIterationTime(thread_cpu_seconds() - key_start);
        key_to_frame.push_back(first);
        frames += static_cast<std::size_t>(n);
        ++keys;
        b->ui->advance(0.1f - static_cast<float>(n) / 60.0f);
        if (keys % 40 == 0) {
            // The pause: the window wakes for the repaint the pending edit asks for.
            for (int k = 0; k < 4; ++k) {
                b->ui->advance(0.5f);
                b->frame();
            }
        }
    }
    std::sort(key_to_frame.begin(), key_to_frame.end());
    const auto at = [&](double q) {
        return key_to_frame[std::min(key_to_frame.size() - 1, static_cast<std::size_t>(q * key_to_frame.size()))] * 1e3;
    };
    state.counters["frames_per_key"] = static_cast<double>(frames) / static_cast<double>(keys);
    state.counters["cpu_per_frame_ms"] = frame_cpu / static_cast<double>(frames) * 1e3;
    state.counters["p50_ms"] = at(0.50);
    state.counters["p90_ms"] = at(0.90);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = key_to_frame.back() * 1e3;
    state.counters["body_bytes"] =
        static_cast<double>(app.note_index(b->long_path) ? app.vault->notes[*app.note_index(b->long_path)].body.size() : 0);
}
BENCHMARK(BM_TypingIn5000WordNote)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
