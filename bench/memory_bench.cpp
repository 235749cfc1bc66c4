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

void BM_MemoryPerNote(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    qv::BenchVaultCopy copy(notes);
    if (copy.root.empty()) {
        state.SkipWithError("no benchmark vault (see tests/bench_vault.hpp)");
        return;
    }
    qv::TempDir scratch;
    qv::ScopedEnv xdg("XDG_CONFIG_HOME", (scratch.path() / "config").c_str());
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

}  // namespace
