// Frames of the whole App with the note list's thumbnails: a copy of a
// benchmark vault (10,000 or 50,000 notes) in which about two thirds of the
// notes show a photo-sized picture (one JPEG, hard-linked under every path the
// notes name, so each path is decoded on its own).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "app/fake_textures.hpp"
#include "app/headless.hpp"
#include "bench_pictures.hpp"
#include "bench_vault.hpp"
#include "panels/note_list.hpp"
#include "store/fs.hpp"
#include "store/image_codec.hpp"
#include "test_support.hpp"

using namespace qv;

namespace {

struct ThumbBench {
    BenchVaultCopy copy;
    TempDir dir;
    FakeTextureLog log;
    std::unique_ptr<Headless> ui;
    std::unique_ptr<App> app;
    std::size_t pictures = 0;

    explicit ThumbBench(int notes) : copy(notes) {
        const auto root = copy.root;
        if (root.empty()) std::abort();
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        // Every second note that has no picture yet gets one at its end.
        for (int k = 0; k < notes; k += 2) {
            char name[80];
            if (notes == 10000)
                std::snprintf(name, sizeof name, "folder%03d/note%05d.md", k % 100, k);
            else
                std::snprintf(name, sizeof name, "teil%d/folder%03d/note%05d.md", 1 + k / 10000, k % 100, k % 10000);
            auto text = read_file(root / name);
            if (!text) std::abort();
            if (text->find("![") != std::string::npos) continue;
            char line[64];
            std::snprintf(line, sizeof line, "\n![bild](attachments/img%04d.png)\n", (k * 7) % 500);
            if (!write_file_safe(root / name, *text + line)) std::abort();
        }
        const auto master = dir.path() / "foto.jpg";
        if (!write_bench_photo(master)) std::abort();

        ui = std::make_unique<Headless>();
        app = std::make_unique<App>();
        auto opened = Vault::open(root);
        if (!opened) std::abort();
        app->vault = std::move(*opened);
        // Every picture a note names, made from the one photo.
        for (std::size_t i = 0; i < app->vault->notes.size(); ++i) {
            const auto p = thumbnail_path(*app, i);
            if (!p) continue;
            std::error_code ec;
            std::filesystem::create_directories(p->parent_path(), ec);
            if (!std::filesystem::exists(*p)) {
                // stb decodes by content, the extension only has to name a picture format.
                std::filesystem::create_hard_link(master, *p, ec);
                if (ec) std::abort();
                ++pictures;
            }
        }
        app->textures.install(fake_texture_device(log));
        app->interactive = false;
        app->last_rescan = ui->now();
        app->select_first_visible();
        settle();
    }
    ~ThumbBench() { app.reset(); }

    void frame() { ui->frame(*app); }
    void settle() {
        for (int i = 0; i < 5000; ++i) {
            frame();
            if (!app->thumbnails.busy()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

ThumbBench& thumb_bench_for(int notes) {
    static std::map<int, std::unique_ptr<ThumbBench>> made;
    auto& b = made[notes];
    if (!b) b = std::make_unique<ThumbBench>(notes);
    return *b;
}

// Nothing changes: the rows in view show their cached thumbnails.
void BM_ThumbnailsIdleFrame(benchmark::State& state) {
    ThumbBench& b = thumb_bench_for(static_cast<int>(state.range(0)));
    b.app->vault->settings.show_thumbnails = state.range(1) != 0;
    b.settle();
    for (auto _ : state) b.frame();
    b.app->vault->settings.show_thumbnails = true;
    state.counters["pictures"] = static_cast<double>(b.pictures);
    state.counters["textures"] = static_cast<double>(b.log.alive_count());
    state.SetLabel(state.range(1) ? "thumbnails on" : "thumbnails off");
}
BENCHMARK(BM_ThumbnailsIdleFrame)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMicrosecond);

// Scrolling through the list: new rows ask for pictures every few frames while
// the worker decodes; only the UI thread's frame is timed.
void BM_ThumbnailsScrollFrame(benchmark::State& state) {
    ThumbBench& b = thumb_bench_for(static_cast<int>(state.range(0)));
    b.ui->move_mouse(400, 500);
    const std::uint64_t decodes_before = b.app->thumbnails.decodes();
    int k = 0;
    float dir = -1.0f;
    for (auto _ : state) {
        if (++k % 400 == 0) dir = -dir;
        b.ui->input().scroll(0, dir);
        b.frame();
    }
    state.counters["decodes"] = static_cast<double>(b.app->thumbnails.decodes() - decodes_before);
    state.counters["cached"] = static_cast<double>(b.app->thumbnails.size());
    state.counters["textures"] = static_cast<double>(b.log.alive_count());
    b.settle();
}
BENCHMARK(BM_ThumbnailsScrollFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The thumbnails' own share of a frame: the cache step before the rows, the
// look-ups of the rows in view (a last-write-time read each) and the step after.
void BM_ThumbnailLookups(benchmark::State& state) {
    ThumbBench& b = thumb_bench_for(10000);
    std::vector<std::filesystem::path> in_view;
    for (std::size_t i = 0; i < b.app->vault->notes.size() && in_view.size() < static_cast<std::size_t>(state.range(0)); ++i)
        if (auto p = thumbnail_path(*b.app, i)) in_view.push_back(*p);
    Thumbnails& th = b.app->thumbnails;
    for (int i = 0; i < 2000; ++i) {  // make them all ready
        th.begin_frame(b.app->textures, 1.0f);
        for (const auto& p : in_view) benchmark::DoNotOptimize(th.find(p));
        if (!th.end_frame(b.app->textures)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto _ : state) {
        th.begin_frame(b.app->textures, 1.0f);
        for (const auto& p : in_view) benchmark::DoNotOptimize(th.find(p));
        benchmark::DoNotOptimize(th.end_frame(b.app->textures));
    }
    b.app->textures.frame_rendered();
    state.SetLabel(std::to_string(in_view.size()) + " rows in view");
}
BENCHMARK(BM_ThumbnailLookups)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
