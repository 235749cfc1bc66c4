// Diagram renders at display scale 2, as the editor does them on the UI
// thread: the sample vault's diagrams, one diagram of each further type, a
// 100-node flowchart, every example of the syntax pages and the first
// diagram of a fresh process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/mermaid/mermaid.hpp"
#include "reference_pages.hpp"
#include "samples.hpp"

namespace {

// Shared by all renders in this program, so timings differ by diagram and not by palette.
// first_diagram.cpp builds the same values, which keeps its numbers comparable with these.
qv::MermaidColors colors() { return {{255, 255, 255, 255}, {0x33, 0x33, 0x33, 255}, {0, 0, 255, 255}, false}; }

// Common body of the captured benchmarks and of those registered per example. The untimed call
// before the loop pays for one-time setup, so the loop sees only warm renders; the cost of a cold
// one is measured by first_diagram instead.
void render(benchmark::State& state, const std::string& source) {
    qv::render_mermaid(source, colors(), 2.0f);  // warm: fonts and Graphviz set up once per process
    for (auto _ : state) {
        auto r = qv::render_mermaid(source, colors(), 2.0f);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        // Makes the result count as used, so the optimiser cannot drop the work being timed.
        benchmark::DoNotOptimize(r);
    }
}

// Looks a sample up by name with a linear scan. The reference it returns stays valid until the
// process ends, because both the list and the fallback string are static. An unknown name gives
// the empty string, so a misspelt name at a BENCHMARK_CAPTURE below does not stop the build; it
// renders an empty source.
const std::string& gallery(const std::string& name) {
    static const auto all = qv::samples::gallery();
    for (const auto& s : all)
        if (s.name == name) return s.source;
    static const std::string none;
    return none;
}

// Builds nodes n0 to n99 as a binary tree whose arrows run from child to parent, plus ten labelled
// edges: 99 + 10 = 109 edges. Both kinds of edge lead to a lower number, so the graph has no
// cycle.
std::string big_flowchart() {
    std::string s = "flowchart TD\n";
    for (int i = 0; i < 100; ++i) {
        s += "    n" + std::to_string(i) + "[Schritt " + std::to_string(i) + "]";
        // Integer division from left to right reduces this to (i - 1) / 2, the parent in a heap
        // layout: 7 gives 6 / 2 = 3, and 8 gives 7 / 2 = 3, so n7 and n8 share n3. Node 0 is the
        // root and gets no edge.
        if (i > 0) s += " --> n" + std::to_string((i - 1) / 2 * 2 / 2);
        s += "\n";
        // Runs for i = 9, 19, ... 99, giving n9 to n2 and at last n99 to n92. The smallest i is 9,
        // so i - 7 cannot go negative.
        if (i % 10 == 9) s += "    n" + std::to_string(i) + " -->|zurück| n" + std::to_string(i - 7) + "\n";
    }
    return s;
}

// One benchmark per example, named after its page and line ("timeline:49"); none when the
// reference folder is not there.
const bool registered_examples = [] {
    // This initialiser runs before main, so the examples are already registered when the benchmark
    // library starts, like those of the BENCHMARK macros.
    const auto dir = qv::reference::folder();
    if (dir.empty()) return false;
    // The same fifteen pages have a reference_page benchmark below; a page added here needs a line
    // there too if its slowest example is to be reported.
    for (const char* page : {"sequenceDiagram.md", "gantt.md", "pie.md", "userJourney.md", "mindmap.md", "timeline.md", "quadrantChart.md", "xyChart.md",
                             "requirementDiagram.md", "gitgraph.md", "c4.md", "flowchart.md",
                             "stateDiagram.md", "classDiagram.md", "entityRelationshipDiagram.md"}) {
        // Cuts the three characters of ".md", so "timeline.md" becomes "timeline". Each entry of
        // the list must therefore end in that suffix.
        const std::string stem = std::string(page).substr(0, std::string(page).size() - 3);
        // The lambda takes its own copy of the source, since the benchmark runs long after this
        // loop and its example are gone.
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
// The macro evaluates its argument each time the benchmark function is called, ahead of the timed
// loop, so building the text is not part of the result.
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

// --- every example of the syntax pages, the slowest of each page ---

namespace {

// Each example is rendered once per iteration and timed alone; the counters
// give the slowest example's best time and that time as a ratio to the
// anchor (the help note's flowchart, B_einfach) measured in the same run.
void reference_page(benchmark::State& state, const std::string& page) {
    // These benchmarks are registered whether or not the folder exists, unlike the per-example
    // ones, so its absence has to be handled here at run time.
    const auto dir = qv::reference::folder();
    if (dir.empty()) {
        state.SkipWithError("no Mermaid reference folder beside the checkout");
        return;
    }
    const auto examples = qv::reference::examples(dir, page);
    // Starts above any real time, so the first measurement always replaces it.
    std::vector<double> best(examples.size(), 1e300);
    // Warms up every example once, so that first-use costs do not land in the first iteration.
    for (const auto& ex : examples) qv::render_mermaid(ex.source, colors(), 2.0f);
    auto clock = [] { return std::chrono::steady_clock::now(); };
    double anchor = 1e300;
    for (auto _ : state) {
        for (std::size_t i = 0; i < examples.size(); ++i) {
            auto t0 = clock();
            auto r = qv::render_mermaid(examples[i].source, colors(), 2.0f);
            benchmark::DoNotOptimize(r);
            // Keeps the minimum, which is least disturbed by other load on the machine. The clock
            // is read before r goes out of scope, so freeing the result is not counted.
            best[i] = std::min(best[i], std::chrono::duration<double, std::milli>(clock() - t0).count());
        }
        // The anchor is timed in the same iteration as the examples, so a slow phase of the
        // machine tends to affect both sides of the ratio.
        auto t0 = clock();
        auto r = qv::render_mermaid(qv::samples::einfach, colors(), 2.0f);
        benchmark::DoNotOptimize(r);
        anchor = std::min(anchor, std::chrono::duration<double, std::milli>(clock() - t0).count());
    }
    std::size_t slowest = 0;
    for (std::size_t i = 1; i < best.size(); ++i)
        if (best[i] > best[slowest]) slowest = i;
    state.counters["examples"] = static_cast<double>(examples.size());
    state.counters["slowest_ms"] = best[slowest];
    // With a slowest example of 12 ms and an anchor of 3 ms this reports 4. The benchmark's own
    // time column is something else: one pass over all examples plus the anchor.
    state.counters["slowest_per_anchor"] = best[slowest] / anchor;
    state.SetLabel(page + ":" + std::to_string(examples[slowest].line));
}

// The first diagram of a fresh process: one process per iteration, which
// reports its first render and, as the anchor, a second warm one.
void first_diagram(benchmark::State& state, const std::string& kind) {
    // Keeps maxima, not minima, because a user meets the first render only once per process. The
    // two maxima may come from different iterations.
    double worst = 0, worst_ratio = 0;
    for (auto _ : state) {
        std::string cmd = std::string(QV_FIRST_DIAGRAM) + " " + kind;
        FILE* p = popen(cmd.c_str(), "r");
        double first = -1, warm = -1;
        // The order matters: the stream is read before pclose, which waits for the child and
        // yields its exit status. The child exits with 1 when either render failed, so that case
        // is caught here as well.
        if (!p || std::fscanf(p, "%lf %lf", &first, &warm) != 2 || pclose(p) != 0 || first < 0) {
            state.SkipWithError("mermaid_first_diagram failed");
            return;
        }
        // The library expects seconds and the child prints milliseconds: 85 becomes 0.085.
        state.SetIterationTime(first / 1000);
        worst = std::max(worst, first);
        // The child prints three decimals, so a very short warm render could read as 0.000; the
        // floor of 0.001 ms prevents a division by zero.
        worst_ratio = std::max(worst_ratio, first / std::max(warm, 0.001));
    }
    state.counters["worst_first_ms"] = worst;
    state.counters["worst_first_per_warm"] = worst_ratio;
}

}  // namespace

// The fixed count makes each "best" the best of three renders.
BENCHMARK_CAPTURE(reference_page, flowchart, std::string("flowchart.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, sequence, std::string("sequenceDiagram.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, pie, std::string("pie.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, state, std::string("stateDiagram.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, class, std::string("classDiagram.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, er, std::string("entityRelationshipDiagram.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, gantt, std::string("gantt.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, journey, std::string("userJourney.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, mindmap, std::string("mindmap.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, timeline, std::string("timeline.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, quadrant, std::string("quadrantChart.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, xychart, std::string("xyChart.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, requirement, std::string("requirementDiagram.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, gitgraph, std::string("gitgraph.md"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reference_page, c4, std::string("c4.md"))->Unit(benchmark::kMillisecond)->Iterations(3);

// UseManualTime makes the reported time the child's own first render, leaving out process start,
// the shell and the warm render. Five iterations mean five processes.
BENCHMARK_CAPTURE(first_diagram, flowchart, std::string("flowchart"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, sequence, std::string("sequence"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, pie, std::string("pie"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// From here on the kind must match a gallery name: the child falls back to its default flowchart
// for an unknown one, without an error.
BENCHMARK_CAPTURE(first_diagram, gantt, std::string("gantt"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, state, std::string("state"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, class, std::string("class"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, er, std::string("er"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, journey, std::string("journey"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, mindmap, std::string("mindmap"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, timeline, std::string("timeline"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, quadrant, std::string("quadrant"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, xychart, std::string("xychart"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, requirement, std::string("requirement"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, gitgraph, std::string("gitgraph"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(first_diagram, c4, std::string("c4"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
