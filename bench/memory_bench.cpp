// Resident memory of the whole application over the benchmark vaults: what
// it holds per note beyond the notes' own bytes once the vault is open (and
// searched once), against the application showing a vault of one note, and
// what scrolling through the whole list (thumbnails on) and opening 50 notes
// with pictures add. Textures are kept in the process's memory, as a software
// renderer keeps them. Run these on their own (--benchmark_filter=BM_Memory):
// resident memory also counts what earlier benchmarks left behind.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.hpp"
#include "app/headless.hpp"
#include "editor/text_field.hpp"
#include "panels/lists.hpp"
#include "bench_pictures.hpp"
#include "bench_vault.hpp"
#include "panels/note_list.hpp"
#include "store/fs.hpp"
#include "store/image_codec.hpp"
#include "store/settings.hpp"
#include "test_support.hpp"

namespace {

double resident_bytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Keeps every texture's pixels, as a renderer in main memory does.
class ResidentTextures final : public qv::TextureDevice {
public:
    explicit ResidentTextures(std::size_t& bytes) : bytes_(bytes) {}
    std::optional<ImTextureID> create(const qv::RgbaImage& image) override {
        const auto id = static_cast<ImTextureID>(next_++);
        bytes_ += image.pixels.size();
        pixels_.emplace(id, image.pixels);
        return id;
    }
    void destroy(ImTextureID id) override {
        auto it = pixels_.find(id);
        if (it == pixels_.end()) return;
        bytes_ -= it->second.size();
        pixels_.erase(it);
    }

private:
    std::size_t& bytes_;
    std::uintptr_t next_ = 1;
    std::map<ImTextureID, std::vector<std::uint8_t>> pixels_;
};

// A photo-sized picture under every path that a note's first picture names,
// found note file by note file (nothing of it kept).
void add_pictures(const std::filesystem::path& root, const std::filesystem::path& scratch) {
    const auto master = scratch / "foto.jpg";
    if (!qv::write_bench_photo(master)) return;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".md") continue;
        auto note = qv::Note::load(e.path(), false);
        if (!note) continue;
        const auto target = note->first_image();
        if (!target) continue;
        const auto p = e.path().parent_path() / *target;
        if (std::filesystem::exists(p)) continue;
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        std::filesystem::create_hard_link(master, p, ec);
    }
}

// A private copy of a benchmark vault and a private configuration folder.
struct Private {
    qv::BenchVaultCopy copy;
    qv::TempDir scratch;
    qv::ScopedEnv xdg;
    explicit Private(int notes) : copy(notes), xdg("XDG_CONFIG_HOME", (scratch.path() / "config").c_str()) {}
    // False, with the benchmark skipped, when the vault could not be made.
    bool usable(benchmark::State& state) const {
        if (copy.root.empty()) state.SkipWithError("no benchmark vault (see tests/bench_vault.hpp)");
        return !copy.root.empty();
    }
};

void BM_MemoryPerNote(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    Private in(notes);
    if (!in.usable(state)) return;
    const qv::BenchVaultCopy& copy = in.copy;
    const qv::TempDir& scratch = in.scratch;
    std::size_t texture_bytes = 0;
    // The base: the application showing a vault of one note, searched once,
    // so that its fonts are baked and its windows laid out.
    const auto small = scratch.path() / "klein";
    {
        qv::create_directories(small / "Notizen");
        (void)qv::write_file_safe(small / "Notizen" / "Start.md", "---\ntags: [idee]\n---\n# Start\n\nEin Absatz.\n");
        qv::AppConfig c;
        c.add_recent_vault(small);
        c.save();
    }
    qv::Headless ui;
    auto app = qv::App::create({}, ui.now());
    app->textures.install(std::make_unique<ResidentTextures>(texture_bytes));
    for (int i = 0; i < 10; ++i) ui.frame(*app);
    app->search_query = "kapitel";
    ui.frame(*app);
    app->search_query.clear();
    for (int i = 0; i < 10; ++i) ui.frame(*app);
    // Pictures for the notes that name one.
    add_pictures(copy.root, scratch.path());
    ::malloc_trim(0);  // what making the pictures left behind is no part of the base
    std::size_t note_bytes = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(copy.root))
        if (e.is_regular_file() && e.path().extension() == ".md") note_bytes += e.file_size();
    const double base = resident_bytes();

    double opened = 0, after = 0;
    std::size_t count = 0, pictures = 0;
    for (auto _ : state) {
        app->open_vault(copy.root);
        for (int i = 0; i < 10; ++i) ui.frame(*app);
        // One search, so that what the search keeps is counted too.
        app->search_query = "kapitel";
        ui.frame(*app);
        app->search_query.clear();
        for (int i = 0; i < 3; ++i) ui.frame(*app);
        opened = resident_bytes();
        if (std::getenv("QV_MEMORY_TRIMMED")) {
            ::malloc_trim(0);
            state.counters["trimmed_per_note_kb"] =
                (resident_bytes() - base - static_cast<double>(note_bytes)) / static_cast<double>(app->vault->notes.size()) / 1024.0;
        }
        count = app->vault->notes.size();
        // Through the whole list, a wheel step a frame, thumbnails on.
        ui.move_mouse(236 + 170, 500);
        float last = -1;
        for (int i = 0; i < 400000; ++i) {
            ui.input().scroll(0, -8);
            ui.frame(*app);
            ImGuiWindow* list = ImGui::FindWindowByName("notelist");
            float now = -1;
            if (list)
                for (ImGuiWindow* child : list->DC.ChildWindows) now = std::max(now, child->Scroll.y);
            if (now >= 0 && now == last && i > 10) break;
            last = now;
        }
        // Fifty notes with pictures opened one after the other.
        std::vector<std::filesystem::path> with_pictures;
        for (std::size_t i = 0; i < app->vault->notes.size() && with_pictures.size() < 50; ++i)
            if (qv::thumbnail_path(*app, i)) with_pictures.push_back(app->vault->notes[i].path);
        pictures = with_pictures.size();
        for (const auto& p : with_pictures) {
            app->actions.push_back(qv::action::OpenNote{p});
            for (int k = 0; k < 3; ++k) ui.frame(*app);
        }
        for (int k = 0; k < 100 && app->thumbnails.busy(); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ui.frame(*app);
        }
        after = resident_bytes();
    }
    const double n = static_cast<double>(count);
    state.counters["textures_mb"] = static_cast<double>(texture_bytes) / 1048576.0;
    state.counters["notes"] = n;
    state.counters["note_mb"] = static_cast<double>(note_bytes) / 1048576.0;
    state.counters["base_mb"] = base / 1048576.0;
    state.counters["open_mb"] = opened / 1048576.0;
    state.counters["after_mb"] = after / 1048576.0;
    state.counters["per_note_kb"] = (opened - base - static_cast<double>(note_bytes)) / n / 1024.0;
    // Growth with the texture pixels counted in the process (a software
    // renderer) and without them (a renderer that keeps them on the GPU).
    state.counters["growth_pct"] = (after / opened - 1.0) * 100.0;
    state.counters["growth_cpu_pct"] = ((after - static_cast<double>(texture_bytes)) / opened - 1.0) * 100.0;
    state.counters["textures_mb"] = static_cast<double>(texture_bytes) / 1048576.0;
    state.counters["opened_notes"] = static_cast<double>(pictures);
}
BENCHMARK(BM_MemoryPerNote)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Bytes malloc hands out at the moment, after giving back what it can.
double bytes_in_use() {
    ::malloc_trim(0);
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// What opening notes leaves behind: notes of the vault opened one after the
// other, as clicks in the list (the frame of the command and two more), after
// 40 others opened first so that glyphs, caches and the toolkit's buffers have
// their working size. After 100 and after 200 notes, 5 s of frames (1/60 s
// each: the toolkit's compaction time and a rescan) pass and malloc's count
// of bytes in use and the resident set are read. Per note: what 200 notes
// added, and what the second 100 added (the part that grows with the notes
// opened). The text fields' entries and the toolkit's windows are counted too.
void BM_MemoryPerOpenedNote(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    Private in(notes);
    if (!in.usable(state)) return;
    const qv::BenchVaultCopy& copy = in.copy;
    qv::Headless ui;
    qv::App app;
    auto opened = qv::Vault::open(copy.root);
    if (!opened) {
        state.SkipWithError("the benchmark vault does not open");
        return;
    }
    app.vault = std::move(*opened);
    app.interactive = false;
    app.last_rescan = ui.now();
    app.select_first_visible();
    for (int i = 0; i < 10; ++i) ui.frame(app);
    // Every 37th note of the list, each once.
    const std::size_t warm = 40, measured = 200;
    std::vector<std::filesystem::path> paths;
    {
        const std::vector<std::size_t> list = qv::visible_notes(app);
        for (std::size_t k = 0; paths.size() < warm + measured && k < list.size(); ++k)
            paths.push_back(app.vault->notes[list[(k * 37) % list.size()]].path);
    }
    if (paths.size() < warm + measured) {
        state.SkipWithError("too few notes");
        return;
    }
    const auto open = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            app.actions.push_back(qv::action::OpenNote{paths[k]});
            for (int f = 0; f < 3; ++f) ui.frame(app);
        }
        for (int f = 0; f < 5 * 60; ++f) ui.frame(app);
    };
    open(0, warm);
    const double bytes_0 = bytes_in_use(), resident_0 = resident_bytes();
    const int windows_0 = ImGui::GetCurrentContext()->Windows.Size;
    const std::size_t fields_0 = qv::text_field_count();
    double bytes_100 = 0, bytes_200 = 0, resident_200 = 0;
    for (auto _ : state) {
        open(warm, warm + measured / 2);
        bytes_100 = bytes_in_use();
        open(warm + measured / 2, warm + measured);
        bytes_200 = bytes_in_use();
        resident_200 = resident_bytes();
    }
    const double n = static_cast<double>(measured);
    state.counters["opened"] = n;
    state.counters["bytes_per_note"] = (bytes_200 - bytes_0) / n;
    state.counters["bytes_per_note_2nd_100"] = (bytes_200 - bytes_100) / (n / 2);
    state.counters["rss_per_note_kb"] = (resident_200 - resident_0) / n / 1024.0;
    state.counters["windows_added"] = ImGui::GetCurrentContext()->Windows.Size - windows_0;
    state.counters["fields_added"] = static_cast<double>(qv::text_field_count()) - static_cast<double>(fields_0);
}
BENCHMARK(BM_MemoryPerOpenedNote)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
