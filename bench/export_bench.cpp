// Converting one typical note for the exporters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "export/markdown_html.hpp"

namespace {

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
        std::vector<qv::EpubImage> images;
        benchmark::DoNotOptimize(qv::markdown_to_xhtml(body, note, images));
    }
}
BENCHMARK(BM_MarkdownToXhtml);

}  // namespace
