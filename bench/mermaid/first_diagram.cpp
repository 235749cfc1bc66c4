// One diagram rendered in a fresh process, as when a note with a diagram is
// the first to be shown: prints the milliseconds of that first render and,
// as the anchor of the same run, of a second (warm) render of the same source.
#include <chrono>
#include <cstdio>
#include <string>

#include "editor/mermaid/mermaid.hpp"
#include "samples.hpp"

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "flowchart";
    std::string source = qv::samples::einfach;
    for (const auto& s : qv::samples::gallery())
        if (s.name == kind) source = s.source;
    if (kind == "sequence") source = qv::samples::sequenz;
    if (kind == "pie") source = qv::samples::torte;
    const qv::MermaidColors colors{{255, 255, 255, 255}, {0x33, 0x33, 0x33, 255}, {0, 0, 255, 255}, false};
    auto time = [&] {
        auto t0 = std::chrono::steady_clock::now();
        auto r = qv::render_mermaid(source, colors, 2.0f);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return r.ok() ? ms : -1.0;
    };
    double first = time();
    double warm = time();
    std::printf("%.3f %.3f\n", first, warm);
    return first < 0 || warm < 0;
}
