#pragma once
// The diagram examples of Mermaid's own syntax pages (the shared reference
// folder beside the checkout, or QV_MERMAID_REFERENCE): every ```mermaid and
// ```mermaid-example block of a page, with the line it starts on.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv::reference {

struct Example {
    std::string page;  // file name, e.g. "flowchart.md"
    int line = 0;      // 1-based line of the opening fence
    std::string source;
};

// The reference folder, or an empty path when it is not there.
inline std::filesystem::path folder() {
    std::filesystem::path dir;
    if (const char* given = std::getenv("QV_MERMAID_REFERENCE"); given && *given)
        dir = given;
    else
        dir = std::filesystem::path(QV_SOURCE_DIR).parent_path() / "shared" / "reference" / "mermaid-syntax";
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path{};
}

// The examples of one page, in page order. A fence is a line that is, after
// leading blanks, "```mermaid" or "```mermaid-example"; it ends at the next
// line that is "```" after leading blanks. The common indentation of the
// opening fence is taken off every line.
inline std::vector<Example> examples(const std::filesystem::path& dir, const std::string& page) {
    std::vector<Example> out;
    std::ifstream in(dir / page);
    std::string line;
    int n = 0;
    bool inside = false;
    std::size_t indent = 0;
    Example cur;
    auto trimmed = [](const std::string& s) {
        std::size_t a = s.find_first_not_of(" \t");
        std::size_t b = s.find_last_not_of(" \t\r");
        return a == std::string::npos ? std::string{} : s.substr(a, b - a + 1);
    };
    while (std::getline(in, line)) {
        ++n;
        const std::string t = trimmed(line);
        if (!inside) {
            if (t == "```mermaid" || t == "```mermaid-example") {
                inside = true;
                indent = line.find_first_not_of(" \t");
                cur = Example{page, n, {}};
            }
            continue;
        }
        if (t == "```") {
            out.push_back(cur);
            inside = false;
            continue;
        }
        std::size_t cut = 0;
        while (cut < indent && cut < line.size() && (line[cut] == ' ' || line[cut] == '\t')) ++cut;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        cur.source += line.substr(std::min(cut, line.size()));
        cur.source += '\n';
    }
    return out;
}

}  // namespace qv::reference
