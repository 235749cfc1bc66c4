// Opening and rescanning a vault of 10,000 notes in 100 folders, beside the
// time to read the same files and do nothing else (what `cat` would do).
// The counter "vs_cat" is each benchmark's time per run divided by that.
//
// The vault: $QUORVEL_BENCH_VAULT when set (opening it adds .quorvel and
// Notizen to it), else one generated once into the temporary folder by
// gen_vault.py ($QUORVEL_GEN_VAULT, default /work/shared/tools/gen_vault.py).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/fs.hpp"
#include "store/vault.hpp"

extern char** environ;

namespace {

using qv::fs::path;

bool run_generator(const path& out) {
    const char* script = std::getenv("QUORVEL_GEN_VAULT");
    std::string gen = script && *script ? script : "/work/shared/tools/gen_vault.py";
    std::string target = out.string();
    std::vector<char*> argv = {const_cast<char*>("python3"), gen.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const path& bench_vault() {
    static const path vault = [] {
        if (const char* given = std::getenv("QUORVEL_BENCH_VAULT"); given && *given) return path(given);
        const char* tmp = std::getenv("TMPDIR");
        const path dir = path(tmp && *tmp ? tmp : "/tmp") / "quorvel-bench-vault-10000";
        const path done = dir / ".generated";
        if (!qv::path_taken(done)) {
            std::error_code ec;
            qv::fs::remove_all(dir, ec);
            if (!run_generator(dir) || !qv::write_file_safe(done, "10000 notes, 100 folders\n").ok()) return path();
        }
        return dir;
    }();
    return vault;
}

std::vector<path> note_files(const path& root) {
    std::vector<qv::ScannedFile> files;
    std::vector<std::string> folders;
    qv::walk_vault_dir(root, root, files, folders, false, "Bilder");
    std::vector<path> out;
    for (auto& f : files) out.push_back(std::move(f.path));
    return out;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of five plain reads of every note file.
double cat_seconds() {
    static const double best = [] {
        const auto files = note_files(bench_vault());
        double b = 1e9;
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            std::size_t bytes = 0;
            for (const path& f : files) bytes += qv::read_file(f)->size();
            benchmark::DoNotOptimize(bytes);
            b = std::min(b, seconds_since(start));
        }
        return b;
    }();
    return best;
}

bool ready(benchmark::State& state) {
    if (bench_vault().empty()) {
        state.SkipWithError("no bench vault: set QUORVEL_BENCH_VAULT or QUORVEL_GEN_VAULT");
        return false;
    }
    cat_seconds();
    return true;
}

void report(benchmark::State& state, double total_seconds, std::size_t notes) {
    const double per_run = total_seconds / static_cast<double>(state.iterations());
    state.counters["vs_cat"] = per_run / cat_seconds();
    state.counters["cat_ms"] = cat_seconds() * 1e3;
    state.counters["notes"] = static_cast<double>(notes);
}

void BM_CatNoteFiles(benchmark::State& state) {
    if (!ready(state)) return;
    const auto files = note_files(bench_vault());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t bytes = 0;
        for (const path& f : files) bytes += qv::read_file(f)->size();
        benchmark::DoNotOptimize(bytes);
        total += seconds_since(start);
    }
    report(state, total, files.size());
}
BENCHMARK(BM_CatNoteFiles)->Unit(benchmark::kMillisecond);

// Open: every file is read and parsed.
void BM_VaultOpen(benchmark::State& state) {
    if (!ready(state)) return;
    double total = 0;
    std::size_t notes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto v = qv::Vault::open(bench_vault());
        total += seconds_since(start);
        if (!v) {
            state.SkipWithError(v.error().c_str());
            return;
        }
        notes = v->notes.size();
    }
    report(state, total, notes);
}
BENCHMARK(BM_VaultOpen)->Unit(benchmark::kMillisecond);

// The periodic rescan of an unchanged vault: the watcher saw nothing, so no walk.
void BM_VaultRescanIdle(benchmark::State& state) {
    if (!ready(state)) return;
    auto v = qv::Vault::open(bench_vault());
    if (!v) {
        state.SkipWithError(v.error().c_str());
        return;
    }
    const std::size_t walks = v->full_scans;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        v->rescan();
        total += seconds_since(start);
    }
    if (v->full_scans != walks) state.SkipWithError("an idle rescan walked");
    report(state, total, v->notes.size());
}
BENCHMARK(BM_VaultRescanIdle)->Unit(benchmark::kMicrosecond);

// A forced rescan of an unchanged vault: a walk and one metadata read per
// file, every note kept from memory (what every periodic rescan cost before
// the watcher, and still costs without one).
void BM_VaultRescanFullWalk(benchmark::State& state) {
    if (!ready(state)) return;
    auto v = qv::Vault::open(bench_vault());
    if (!v) {
        state.SkipWithError(v.error().c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        v->rescan_full();
        total += seconds_since(start);
    }
    report(state, total, v->notes.size());
}
BENCHMARK(BM_VaultRescanFullWalk)->Unit(benchmark::kMillisecond);

// The walk alone: listing the folders and reading each entry's metadata.
void BM_VaultWalk(benchmark::State& state) {
    if (!ready(state)) return;
    double total = 0;
    std::size_t files_found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<qv::ScannedFile> files;
        std::vector<std::string> folders;
        qv::walk_vault_dir(bench_vault(), bench_vault(), files, folders, false, "Bilder");
        total += seconds_since(start);
        files_found = files.size();
    }
    report(state, total, files_found);
}
BENCHMARK(BM_VaultWalk)->Unit(benchmark::kMillisecond);

// A rescan after one file was changed elsewhere: the watcher reports it, the
// vault is walked and that one note is read again.
void BM_VaultRescanOneChanged(benchmark::State& state) {
    if (!ready(state)) return;
    auto v = qv::Vault::open(bench_vault());
    if (!v || v->notes.empty()) {
        state.SkipWithError("vault could not be opened");
        return;
    }
    const path changed = v->notes.front().path;
    const std::size_t walks = v->full_scans;
    const auto original = qv::file_times(changed)->modified;
    double total = 0;
    long tick = 0;
    for (auto _ : state) {
        (void)qv::set_modified_time(changed, original + std::chrono::seconds(++tick));
        const auto start = std::chrono::steady_clock::now();
        v->rescan();
        total += seconds_since(start);
    }
    (void)qv::set_modified_time(changed, original);
    if (static_cast<benchmark::IterationCount>(v->full_scans - walks) != state.iterations())
        state.SkipWithError("a change was not seen");
    report(state, total, v->notes.size());
}
BENCHMARK(BM_VaultRescanOneChanged)->Unit(benchmark::kMillisecond);

// A rescan after the app saved one note (what follows every autosave while
// the user types): the file changed on disk, but only as the app wrote it.
// The counter "walks" is the share of rescans that walked the vault.
void BM_VaultRescanAfterOwnSave(benchmark::State& state) {
    if (!ready(state)) return;
    auto v = qv::Vault::open(bench_vault());
    if (!v || v->notes.empty()) {
        state.SkipWithError("vault could not be opened");
        return;
    }
    qv::Note& note = v->notes.front();
    const path file = note.path;
    const auto original_text = qv::read_file(file);
    const auto original_time = qv::file_times(file);
    if (!original_text || !original_time) {
        state.SkipWithError("note file could not be read");
        return;
    }
    const std::string original_body = note.body;
    const std::size_t walks = v->full_scans;
    double total = 0;
    long tick = 0;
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
        const auto start = std::chrono::steady_clock::now();
        v->rescan();
        total += seconds_since(start);
    }
    // Leave the shared vault as it was.
    (void)qv::write_file_safe(file, *original_text);
    (void)qv::set_modified_time(file, original_time->modified);
    state.counters["walks"] =
        static_cast<double>(v->full_scans - walks) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    report(state, total, v->notes.size());
}
BENCHMARK(BM_VaultRescanAfterOwnSave)->Unit(benchmark::kMicrosecond);

}  // namespace
