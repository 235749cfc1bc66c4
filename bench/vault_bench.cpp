// Opening and rescanning the benchmark vaults (10,000 and 50,000 notes),
// each measured beside a bare walk that reads the same files whole in the
// same run: the counter "vs_bare" is the benchmark's time divided by the
// bare walk's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_vault.hpp"
#include "store/fs.hpp"
#include "store/vault.hpp"

namespace {

using qv::fs::path;
using Steady = std::chrono::steady_clock;

double seconds_since(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

double bare_seconds(const path& root) {
    std::vector<char> buffer;
    const auto start = Steady::now();
    benchmark::DoNotOptimize(qv::bare_walk_and_read(root, buffer));
    return seconds_since(start);
}

// The best of three bare walks, warm, for the rescan benchmarks' ratio.
double warm_bare_seconds(const path& root) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, bare_seconds(root));
    return best;
}

const path* vault_for(benchmark::State& state, int notes) {
    static std::map<int, path> made;
    auto it = made.find(notes);
    if (it == made.end()) it = made.emplace(notes, qv::standard_bench_vault(notes)).first;
    if (it->second.empty()) {
        state.SkipWithError("no benchmark vault (see tests/bench_vault.hpp)");
        return nullptr;
    }
    return &it->second;
}

// Open + scan against the bare walk-and-read, paired in every iteration;
// cold: the system's file caches are dropped before each of the two.
void BM_VaultOpen(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    const path* root = vault_for(state, notes);
    if (!root) return;
    (void)qv::Vault::open(*root);  // settings and default folder exist from here on
    if (cold && !qv::drop_file_caches()) {
        state.SkipWithError("the file caches cannot be dropped here (needs root)");
        return;
    }
    double bare = 0, open = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        if (cold) qv::drop_file_caches();
        bare += bare_seconds(*root);
        if (cold) qv::drop_file_caches();
        const auto start = Steady::now();
        auto v = qv::Vault::open(*root);
        const double took = seconds_since(start);
        open += took;
        state.SetIterationTime(took);
        if (!v) {
            state.SkipWithError(v.error().c_str());
            return;
        }
        found = v->notes.size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = open / n * 1e3;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["vs_bare"] = open / bare;
    state.counters["notes"] = static_cast<double>(found);
    state.SetLabel(cold ? "cold (caches dropped)" : "warm");
}
BENCHMARK(BM_VaultOpen)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void report(benchmark::State& state, double total_seconds, const path& root, std::size_t notes) {
    const double per_run = total_seconds / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double bare = warm_bare_seconds(root);
    state.counters["vs_bare"] = per_run / bare;
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["notes"] = static_cast<double>(notes);
}

// The periodic rescan of an unchanged vault: the watcher saw nothing, so no walk.
void BM_VaultRescanIdle(benchmark::State& state) {
    const path* root = vault_for(state, static_cast<int>(state.range(0)));
    if (!root) return;
    auto v = qv::Vault::open(*root);
    if (!v) {
        state.SkipWithError(v.error().c_str());
        return;
    }
    const std::size_t walks = v->full_scans;
    double total = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        benchmark::DoNotOptimize(v->rescan());
        total += seconds_since(start);
    }
    if (v->full_scans != walks) state.SkipWithError("an idle rescan walked");
    report(state, total, *root, v->notes.size());
}
BENCHMARK(BM_VaultRescanIdle)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A forced rescan of an unchanged vault: a walk and one metadata read per
// file, every note kept from memory (what a rescan costs without a watcher).
void BM_VaultRescanFullWalk(benchmark::State& state) {
    const path* root = vault_for(state, static_cast<int>(state.range(0)));
    if (!root) return;
    auto v = qv::Vault::open(*root);
    if (!v) {
        state.SkipWithError(v.error().c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        v->rescan_full();
        total += seconds_since(start);
    }
    report(state, total, *root, v->notes.size());
}
BENCHMARK(BM_VaultRescanFullWalk)->Arg(10000)->Unit(benchmark::kMillisecond);

// A rescan after another program rewrote one note file: the watcher names
// the file and the rescan reads just that one again, without a walk.
void BM_VaultRescanOneChanged(benchmark::State& state) {
    const path* root = vault_for(state, static_cast<int>(state.range(0)));
    if (!root) return;
    auto v = qv::Vault::open(*root);
    if (!v || v->notes.empty()) {
        state.SkipWithError("vault could not be opened");
        return;
    }
    const path changed = v->notes[v->notes.size() / 2].path;
    const auto text = qv::read_file(changed);
    const auto original = qv::file_times(changed);
    if (!text || !original) {
        state.SkipWithError("note file could not be read");
        return;
    }
    const std::size_t walks = v->full_scans;
    double total = 0;
    long tick = 0;
    std::size_t reloaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream out(changed, std::ios::binary | std::ios::trunc);  // as another editor writes
            out << *text;
        }
        (void)qv::set_modified_time(changed, original->modified + std::chrono::seconds(++tick));
        state.ResumeTiming();
        const auto start = Steady::now();
        const qv::RescanChange c = v->rescan();
        total += seconds_since(start);
        reloaded += c.reloaded.size();
    }
    (void)qv::set_modified_time(changed, original->modified);
    state.counters["walks"] = static_cast<double>(v->full_scans - walks);
    state.counters["reloaded"] = static_cast<double>(reloaded) / static_cast<double>(state.iterations());
    report(state, total, *root, v->notes.size());
}
BENCHMARK(BM_VaultRescanOneChanged)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A rescan after the app saved one note (what follows every autosave while
// the user types): the file changed on disk, but only as the app wrote it.
void BM_VaultRescanAfterOwnSave(benchmark::State& state) {
    const path* root = vault_for(state, static_cast<int>(state.range(0)));
    if (!root) return;
    auto v = qv::Vault::open(*root);
    if (!v || v->notes.empty()) {
        state.SkipWithError("vault could not be opened");
        return;
    }
    const path file = v->notes.front().path;
    const auto original_text = qv::read_file(file);
    const auto original_time = qv::file_times(file);
    if (!original_text || !original_time) {
        state.SkipWithError("note file could not be read");
        return;
    }
    const std::string original_body = v->notes.front().body;
    const std::size_t walks = v->full_scans;
    double total = 0;
    long tick = 0;
    bool changed = false;
    for (auto _ : state) {
        state.PauseTiming();
        qv::Note& typed = v->notes[0];
        typed.body = original_body + "\n" + std::to_string(++tick);
        typed.dirty = true;
        const bool saved = typed.save().ok();
        state.ResumeTiming();
        if (!saved) {
            state.SkipWithError("the save failed");
            break;
        }
        const auto start = Steady::now();
        changed = v->rescan().any() || changed;
        total += seconds_since(start);
    }
    // Leave the shared vault as it was.
    (void)qv::write_file_safe(file, *original_text);
    (void)qv::set_modified_time(file, original_time->modified);
    state.counters["walks"] = static_cast<double>(v->full_scans - walks);
    state.counters["changed"] = changed ? 1 : 0;
    report(state, total, *root, v->notes.size());
}
BENCHMARK(BM_VaultRescanAfterOwnSave)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
