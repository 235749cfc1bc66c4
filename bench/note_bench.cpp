// Parsing and previewing notes: 10,000 typical notes of about 2 KB with a
// frontmatter block holding tags. Reports the time per note.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "store/note.hpp"

namespace {

// The text depends only on the index, so every run measures the same input.
std::vector<std::string> typical_notes(std::size_t count) {
    std::vector<std::string> notes;
    notes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The remainder spreads the notes over 37 different third tags, thema0 to thema36. The day
        // is 1 + i % 9, which stays a single digit behind the literal 0: i = 8 gives 09 and i = 9
        // gives 01 again.
        std::string t = "---\ntags:\n  - projekt/buch\n  - privat\n  - thema" + std::to_string(i % 37) +
                        "\ncreated: 2024-03-0" + std::to_string(1 + i % 9) + "T10:15:00\npinned: true\n---\n";
        t += "# Notiz Nummer " + std::to_string(i) + "\n\n";
        // The size is tested before a whole block is appended, so a note ends at 2048 bytes or up
        // to one block above.
        while (t.size() < 2048) {
            t += "Ein **Absatz** mit einem [Verweis](Notizen/andere.md), etwas `Code` und Umlauten: "
                 "Größe, Übermaß, Ärger.\n";
            t += "- [ ] eine offene Aufgabe\n- [x] eine erledigte Aufgabe\n";
            t += "| Spalte | Wert |\n| --- | --- |\n| a | 1 |\n\n";
        }
        notes.push_back(std::move(t));
    }
    return notes;
}

void BM_ParseAndPreviewNotes(benchmark::State& state) {
    // Built outside the loop, so generating the texts is not timed.
    const std::vector<std::string> texts = typical_notes(10000);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& text : texts) {
            const qv::Note n = qv::Note::parse("/vault/Notizen/n.md", text, qv::TimePoint{}, qv::TimePoint{}, false);
            const std::string p = n.preview(160);
            // Summing the sizes gives both results a use that reaches DoNotOptimize.
            total += p.size() + n.tags().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
    // The rate flag divides the number of notes by the measured time and the invert flag turns
    // that into time per note: 10,000 notes in 50 ms show as 5 µs.
    state.counters["per_note"] = benchmark::Counter(static_cast<double>(state.iterations() * texts.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseAndPreviewNotes)->Unit(benchmark::kMillisecond);

// What the lists do for every visible note in every frame.
void BM_NoteRowViews(benchmark::State& state) {
    const std::vector<std::string> texts = typical_notes(10000);
    // Parsed ahead of the loop, so only the queries on finished notes are timed.
    std::vector<qv::Note> notes;
    notes.reserve(texts.size());
    for (const std::string& t : texts)
        notes.push_back(qv::Note::parse("/vault/Notizen/n.md", t, qv::TimePoint{}, qv::TimePoint{}, false));
    for (auto _ : state) {
        std::size_t total = 0;
        for (const qv::Note& n : notes) {
            // The yes-or-no answers add 0 or 1 each. The generated tag is "projekt/buch", so
            // asking for "projekt" queries the parent of a nested tag.
            total += n.title().size() + n.has_tag("projekt") + n.has_open_task() +
                     qv::frontmatter_bool(n.frontmatter, "pinned");
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["per_note"] = benchmark::Counter(static_cast<double>(state.iterations() * notes.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NoteRowViews)->Unit(benchmark::kMillisecond);

}  // namespace
