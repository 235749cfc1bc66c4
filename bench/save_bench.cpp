// Saving a note as the autosave does, beside the anchor of writing the same
// bytes once into a file and syncing it (the least a durable write costs).
// The counter "vs_sync_write" is the save's time divided by the anchor's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "store/note.hpp"
#include "test_support.hpp"

namespace {

std::string body_of(std::size_t size, long tick) {
    std::string s = "# Notiz " + std::to_string(tick) + "\n";
    while (s.size() < size) s += "Ein Absatz mit etwas Text, Umlauten (Größe, Übermaß) und einem Ende.\n";
    return s;
}

double anchor_seconds(const std::filesystem::path& file, const std::string& data) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, data.data(), data.size());
        ::fsync(fd);
        ::close(fd);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_NoteSave(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    qv::TempDir dir;
    qv::Note note = qv::Note::parse(dir.path() / "Notiz.md", body_of(size, 0), {}, {}, false);
    if (!note.save()) {
        state.SkipWithError("the first save failed");
        return;
    }
    double saves = 0, anchors = 0;
    long tick = 0;
    for (auto _ : state) {
        note.body = body_of(size, ++tick);
        note.dirty = true;
        const auto start = std::chrono::steady_clock::now();
        if (!note.save()) {
            state.SkipWithError("a save failed");
            break;
        }
        saves += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        anchors += anchor_seconds(dir.path() / "anker.md", note.body);
        state.ResumeTiming();
    }
    state.counters["vs_sync_write"] = anchors > 0 ? saves / anchors : 0;
}
BENCHMARK(BM_NoteSave)->Arg(5 * 1024)->Arg(20 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
