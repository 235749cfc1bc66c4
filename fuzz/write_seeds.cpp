// Writes the fuzzer's seed corpus into a folder: every example of the
// syntax pages of the kinds we draw, the gallery's diagrams and the hostile
// sources of the tests.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "hostile_sources.hpp"
#include "reference_pages.hpp"
#include "samples.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mermaid_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    int n = 0;
    auto write = [&](const std::string& name, const std::string& source) {
        std::ofstream(out / name, std::ios::binary) << source;
        ++n;
    };
    if (auto dir = qv::reference::folder(); !dir.empty())
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string page = entry.path().filename().string();
            if (entry.path().extension() != ".md") continue;
            for (const auto& ex : qv::reference::examples(dir, page))
                write(entry.path().stem().string() + "-" + std::to_string(ex.line), ex.source);
        }
    auto all = qv::samples::vault_samples();
    for (auto& s : qv::samples::gallery()) all.push_back(s);
    for (const auto& s : all) write("gallery-" + s.name, s.source);
    for (const auto& c : qv::hostile::cases())
        if (c.source.size() < 8192) write("hostile-" + c.name, c.source);
    std::printf("%d seeds in %s\n", n, out.c_str());
    return 0;
}
