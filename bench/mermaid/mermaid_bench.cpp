// Diagram renders at display scale 2, as the editor does them on the UI
// thread: the sample vault's diagrams, one diagram of each further type, a
// 100-node flowchart and every example of the syntax pages of the newer kinds.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/mermaid/mermaid.hpp"
#include "reference_pages.hpp"
#include "samples.hpp"

namespace {

qv::MermaidColors colors() { return {{255, 255, 255, 255}, {0x33, 0x33, 0x33, 255}, {0, 0, 255, 255}, false}; }

void render(benchmark::State& state, const std::string& source) {
    qv::render_mermaid(source, colors(), 2.0f);  // warm: fonts and Graphviz set up once per process
    for (auto _ : state) {
        auto r = qv::render_mermaid(source, colors(), 2.0f);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
}

const std::string& gallery(const std::string& name) {
    static const auto all = qv::samples::gallery();
    for (const auto& s : all)
        if (s.name == name) return s.source;
    static const std::string none;
    return none;
}

std::string big_flowchart() {
    std::string s = "flowchart TD\n";
    for (int i = 0; i < 100; ++i) {
        s += "    n" + std::to_string(i) + "[Schritt " + std::to_string(i) + "]";
        if (i > 0) s += " --> n" + std::to_string((i - 1) / 2 * 2 / 2);
        s += "\n";
        if (i % 10 == 9) s += "    n" + std::to_string(i) + " -->|zurück| n" + std::to_string(i - 7) + "\n";
    }
    return s;
}

// One benchmark per example, named after its page and line ("timeline:49"); none when the
// reference folder is not there.
const bool registered_examples = [] {
    const auto dir = qv::reference::folder();
    if (dir.empty()) return false;
    for (const char* page : {"userJourney.md", "mindmap.md", "timeline.md", "quadrantChart.md", "xyChart.md",
                             "requirementDiagram.md", "gitgraph.md", "c4.md"}) {
        const std::string stem = std::string(page).substr(0, std::string(page).size() - 3);
        for (const auto& ex : qv::reference::examples(dir, page))
            benchmark::RegisterBenchmark((stem + ":" + std::to_string(ex.line)).c_str(),
                                         [source = ex.source](benchmark::State& st) { render(st, source); })
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_CAPTURE(render, A_koffein, qv::samples::koffein)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, B_einfach, qv::samples::einfach)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, C_ablauf, qv::samples::ablauf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, D_sequenz, qv::samples::sequenz)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, E_torte, qv::samples::torte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, flowchart_100_nodes, big_flowchart())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, state, gallery("state"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, state_choice, gallery("state_choice"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, class, gallery("class"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, er, gallery("er"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, gantt, gallery("gantt"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, xychart, gallery("xychart"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, requirement, gallery("requirement"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, gitgraph, gallery("gitgraph"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, c4, gallery("c4"))->Unit(benchmark::kMillisecond);
