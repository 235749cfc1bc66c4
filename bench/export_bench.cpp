// Converting one typical note for the exporters, and the window's frames while
// a 1,000-note export runs on its own thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/dialog_windows.hpp"
#include "app/fake_platform.hpp"
#include "app/headless.hpp"
#include "export/collect.hpp"
#include "export/epub.hpp"
#include "export/html_export.hpp"
#include "export/markdown_html.hpp"
#include "panels/lists.hpp"
#include "store/image_codec.hpp"
#include "store/settings.hpp"
#include "test_support.hpp"

namespace {

// Six blocks, each with a paragraph, two tasks and a small table, then the definitions of the six
// footnotes they refer to. That makes 43 lines without the blank ones.
std::string forty_line_note() {
    std::string s = "# Besprechung\n\n";
    for (int i = 0; i < 6; ++i) {
        s += "Ein Absatz mit **fett**, *kursiv*, ==markiert== und `code` Nummer " + std::to_string(i) + ".\n";
        s += "- [x] erledigt\n- [ ] offen[^" + std::to_string(i) + "]\n\n";
        s += "| a | b |\n|---|---|\n| 1 | 2 |\n\n";
    }
    for (int i = 0; i < 6; ++i) s += "[^" + std::to_string(i) + "]: Fußnote.\n";
    return s;
}

void BM_MarkdownToXhtml(benchmark::State& state) {
    const std::string body = forty_line_note();
    qv::ExportNote note{"Besprechung", body, "/nowhere", "/nowhere"};
    for (auto _ : state) {
        // A fresh list for each conversion, so nothing gathers from one iteration to the next.
        std::vector<qv::EpubImage> images;
        benchmark::DoNotOptimize(qv::markdown_to_xhtml(body, note, images));
    }
}
BENCHMARK(BM_MarkdownToXhtml);

// A vault of `n` forty-line notes in ten folders; every note shows a picture
// and links to the next one.
void write_export_vault(const std::filesystem::path& root, int n) {
    qv::RgbaImage img;
    img.width = img.height = 64;
    // Fills all four channels alike, which gives an even, partly transparent grey.
    img.pixels.assign(64 * 64 * 4, 180);
    qv::create_directories(root / "Bilder");
    (void)qv::write_file_safe(root / "Bilder" / "bild.png", *qv::encode_png_rgba(img));
    // Each note takes this body without its first line, since it gets a numbered heading of its
    // own.
    const std::string body = forty_line_note();
    for (int i = 0; i < n; ++i) {
        const std::string folder = "Ordner" + std::to_string(i % 10);
        // The link climbs out of the note's folder and writes the space as %20. Note 9 in Ordner9
        // links to ../Ordner0/Notiz%2010.md.
        const std::string next = "../Ordner" + std::to_string((i + 1) % 10) + "/Notiz%20" + std::to_string(i + 1) + ".md";
        qv::create_directories(root / folder);
        (void)qv::write_file_safe(root / folder / ("Notiz " + std::to_string(i) + ".md"),
                                  "# Notiz " + std::to_string(i) + "\n\n![Bild](../Bilder/bild.png) [weiter](" + next +
                                      ")\n\n" + body.substr(body.find('\n') + 1));
    }
}

// The whole App frame, headless, while the export of every note of a
// 1,000-note vault runs; the counters give the frame times against the 20 ms
// bound and, for comparison, the time the same export takes when it is run
// directly (as it was on the window's thread: one frozen frame).
void BM_FramesDuringExport1000Notes(benchmark::State& state) {
    const bool epub = state.range(0) == 1;
    qv::TempDir dir;
    // Must come before the configuration is saved and the App is created, so that both use the
    // private folder and not the user's own.
    qv::ScopedEnv xdg("XDG_CONFIG_HOME", (dir.path() / "config").c_str());
    const auto root = dir.path() / "vault";
    write_export_vault(root, 1000);
    qv::AppConfig c;
    // Start-up finds the vault to open through this saved entry.
    c.add_recent_vault(root);
    c.save();
    qv::Headless ui;
    auto app = qv::App::create({}, ui.now());
    qv::FakePlatform fake;
    app->platform = fake.services();
    // Untimed frames, so the work of the first ones does not show up among the export's frame
    // times.
    for (int i = 0; i < 3; ++i) ui.frame(*app);

    qv::ExportDialog d;
    d.title = "Tausend";
    d.scope = qv::ExportScope::List;
    d.format = epub ? qv::ExportFormat::Epub : qv::ExportFormat::Html;
    const auto target = dir.path() / (epub ? "buch.epub" : "seite.html");

    std::vector<double> frames_ms;
    double export_ms = 0, direct_ms = 0;
    for (auto _ : state) {
        const auto visible = qv::visible_notes(*app);
        // The old way, for comparison: the export on this thread.
        {
            // Sorting changes the order, so it works on a copy and `visible` still goes to
            // run_export in list order.
            std::vector<std::size_t> chosen = visible;
            qv::sort_by_export_title(*app->vault, chosen);
            // Starts after the sorting, so direct_ms covers only collecting the notes and writing
            // the file.
            const auto t0 = std::chrono::steady_clock::now();
            const auto notes = qv::collect_export_notes(*app->vault, chosen);
            const auto s = epub ? qv::write_epub(target, {d.title, "", "de"}, notes)
                                : qv::write_html_export(target, d.title, notes);
            direct_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (!s) state.SkipWithError(s.error().c_str());
        }
        // The answer must be waiting before run_export asks where to save. It names the same
        // target as the direct export above.
        fake.save_answers.push_back(target);
        const auto start = std::chrono::steady_clock::now();
        qv::run_export(*app, d, visible);
        // Without a job the loop below would end at once and leave no frame times.
        if (!app->export_job) {
            state.SkipWithError("no export started");
            break;
        }
        // The job is cleared from within a frame, so frames must keep running for this to end.
        // They follow each other without a pause.
        while (app->export_job) {
            const auto t0 = std::chrono::steady_clock::now();
            ui.frame(*app);
            frames_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        // Covers the start of the export and all the frames drawn until it ended, so drawing is
        // part of this figure.
        export_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // rfind from position 0 tests only the start of the text. Success is read from the status
        // message, so a change to its wording must be made here too.
        if (!app->status || app->status->first.rfind("Exportiert: ", 0) != 0) state.SkipWithError("export failed");
    }
    std::sort(frames_ms.begin(), frames_ms.end());
    // Needs the sorted list. The index is q times the count, rounded down: with 200 frames, 0.99
    // picks index 198. The empty case is handled first because size() - 1 would wrap around.
    const auto pick = [&](double q) {
        return frames_ms.empty() ? 0.0 : frames_ms[std::min(frames_ms.size() - 1, static_cast<std::size_t>(q * frames_ms.size()))];
    };
    state.counters["frames"] = static_cast<double>(frames_ms.size());
    state.counters["frame_p50_ms"] = pick(0.5);
    state.counters["frame_p99_ms"] = pick(0.99);
    state.counters["frame_max_ms"] = frames_ms.empty() ? 0.0 : frames_ms.back();
    // Only reported beside the measured times; no run fails by exceeding it.
    state.counters["bound_ms"] = 20.0;
    state.counters["export_ms"] = export_ms;
    state.counters["direct_export_ms"] = direct_ms;
}
// EPUB runs first, then HTML, with one export each. The benchmark's own time also includes the
// direct export, so the counters are the figures to compare.
BENCHMARK(BM_FramesDuringExport1000Notes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
