// Frames of the whole App over the benchmark vaults (10,000 and 50,000 notes,
// private copies): the sidebar and the note list, idle and with a new search
// every frame, typing, choosing lists and notes. The clock moves 1/60 s a
// frame, so the timers (autosave, rename, the four-second rescan) run where
// they fall.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/headless.hpp"
#include "bench_vault.hpp"
#include "panels/list_index.hpp"
#include "panels/lists.hpp"
#include "store/fs.hpp"
#include "test_support.hpp"

using namespace qv;

namespace {

struct Bench {
    BenchVaultCopy copy;
    TempDir dir;
    std::unique_ptr<Headless> ui;
    std::unique_ptr<App> app;

    explicit Bench(int notes) : copy(notes) {
        if (copy.root.empty()) std::abort();
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        ui = std::make_unique<Headless>();
        app = std::make_unique<App>();
        auto opened = Vault::open(copy.root);
        if (!opened) std::abort();
        app->vault = std::move(*opened);
        app->interactive = false;
        app->last_rescan = ui->now();
        app->select_first_visible();
        for (int i = 0; i < 3; ++i) ui->frame(*app);
    }
};

Bench& bench_for(int notes) {
    static std::map<int, std::unique_ptr<Bench>> made;
    auto& b = made[notes];
    if (!b) b = std::make_unique<Bench>(notes);
    return *b;
}

// A frame with nothing changed: tag view.
void BM_IdleFrameTags(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    b.app->vault->settings.view_mode = "tags";
    for (auto _ : state) {
        b.ui->frame(*b.app);
    }
}
BENCHMARK(BM_IdleFrameTags)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_IdleFrameFolders(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    b.app->vault->settings.view_mode = "folders";
    for (auto _ : state) {
        b.ui->frame(*b.app);
    }
    b.app->vault->settings.view_mode = "tags";
}
BENCHMARK(BM_IdleFrameFolders)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Every frame a different query: the whole search runs each time.
void BM_NewSearchEveryFrame(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    const char* queries[] = {"kapitel", "garten budget", "zzz", "alpha beta", "notiz"};
    std::size_t k = 0;
    for (auto _ : state) {
        b.app->search_query = queries[k++ % 5];
        b.ui->frame(*b.app);
    }
    b.app->search_query.clear();
}
BENCHMARK(BM_NewSearchEveryFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// One query, alternating with the empty search: what each query costs.
void BM_SearchQuery(benchmark::State& state) {
    Bench& b = bench_for(10000);
    const char* queries[] = {"kapitel", "garten budget", "zzz", "alpha beta", "notiz"};
    const char* q = queries[state.range(0)];
    for (auto _ : state) {
        b.app->search_query = q;
        b.ui->frame(*b.app);
        b.app->search_query.clear();
        b.ui->frame(*b.app);
    }
    state.SetLabel(q);
}
BENCHMARK(BM_SearchQuery)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Typing into the open note: its facts and the order change every frame.
void BM_TypingFrame(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    b.app->selection = ListSelection::all_notes();
    auto i = b.app->note_index(*b.app->editor.open_note_path);
    for (auto _ : state) {
        Note& n = b.app->vault->notes[*i];
        n.body += "x";
        n.dirty = true;
        n.last_edit = b.ui->now();
        n.modified = Clock::now();
        b.ui->frame(*b.app);
        n.last_edit = b.ui->now();
    }
}
BENCHMARK(BM_TypingFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Selecting a list: one command, after which every note's content is checked.
void BM_SelectListFrame(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    std::size_t k = 0;
    for (auto _ : state) {
        b.app->actions.push_back(action::SelectList{k++ % 2 ? ListSelection::all_notes() : ListSelection::tag("projekt")});
        b.ui->frame(*b.app);
        b.ui->frame(*b.app);
    }
    state.SetLabel("two frames per iteration");
}
BENCHMARK(BM_SelectListFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A click on a row of the list: the open note is left (saved, renamed after
// its title) and another one opened; the frame of the click and the next one.
// Each iteration opens a note not opened before, so each leaves a note whose
// file is still named after the generator's numbering.
void BM_ListClickFrame(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    b.app->selection = ListSelection::all_notes();
    std::size_t k = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> list = visible_notes(*b.app);
        k = (k + 37) % list.size();
        b.app->actions.push_back(action::OpenNote{b.app->vault->notes[list[k]].path});
        b.ui->frame(*b.app);
        b.ui->frame(*b.app);
    }
    state.SetLabel("two frames per iteration");
}
BENCHMARK(BM_ListClickFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Clicking back and forth between two notes already named after their titles.
void BM_ListClickBackAndForth(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    b.app->selection = ListSelection::all_notes();
    std::size_t k = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> list = visible_notes(*b.app);
        b.app->actions.push_back(action::OpenNote{b.app->vault->notes[list[k++ % 2 ? 3 : 4]].path});
        b.ui->frame(*b.app);
        b.ui->frame(*b.app);
    }
    state.SetLabel("two frames per iteration");
}
BENCHMARK(BM_ListClickBackAndForth)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The per-frame check of every note's facts, outside a frame.
void BM_ListIndexRefresh(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(&qv::refresh_list_index(*b.app));
}
BENCHMARK(BM_ListIndexRefresh)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A frame without the App: an empty ImGui frame, for the fixed cost.
void BM_AppTimersOnly(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const bool sidebar = b.app->vault->settings.sidebar_visible;
        b.app->fullscreen = true;
        b.ui->frame(*b.app);
        b.app->fullscreen = false;
        b.app->vault->settings.sidebar_visible = sidebar;
    }
}
BENCHMARK(BM_AppTimersOnly)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The check after a command: every note's body and properties hashed.
void BM_ListIndexVerify(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qv::note_facts_may_have_changed(*b.app);
        benchmark::DoNotOptimize(&qv::refresh_list_index(*b.app));
    }
}
BENCHMARK(BM_ListIndexVerify)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
