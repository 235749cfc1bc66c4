// Writes the books and pages the outside validators check: the sample vault as
// EPUB and HTML, and the hostile notes as EPUB and HTML, into the given folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "export/collect.hpp"
#include "export/demo.hpp"
#include "export/epub.hpp"
#include "export/html_export.hpp"
#include "hostile_notes.hpp"
#include "store/vault.hpp"

namespace {

// A failed step is printed to stderr under the name of its output. The result says whether it
// worked, so main can stop on it or gather it into its exit code.
bool report(const char* what, const qv::Status& s) {
    if (!s) std::fprintf(stderr, "%s: %s\n", what, s.error().c_str());
    return s.ok();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // Everything under the given path is deleted first, so no book of an earlier run survives.
    // OUT_FOLDER must therefore name a folder that holds nothing else.
    std::filesystem::remove_all(out);
    qv::create_directories(out);

    if (!report("sample vault", qv::create_sample_vault(out / "Beispiel"))) return 1;
    auto vault = qv::Vault::open(out / "Beispiel");
    if (!vault) {
        std::fprintf(stderr, "open: %s\n", vault.error().c_str());
        return 1;
    }
    // Notes are handled as indices into vault->notes, filled as 0, 1, 2 and so on and then
    // reordered by title, so the collected records follow title order.
    std::vector<std::size_t> all(vault->notes.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    qv::sort_by_export_title(*vault, all);
    const auto sample = qv::collect_export_notes(*vault, all);
    const auto hostile = qv::hostile::make_vault(out / "boese");

    bool ok = report("beispiel.epub", qv::write_epub(out / "beispiel.epub", {"Beispiel-Vault", "Quorvel", "de"}, sample));
    // &= does not short-circuit, so the remaining books are still written after one fails, and a
    // single failure makes the exit code 1.
    ok &= report("beispiel.html", qv::write_html_export(out / "beispiel.html", "Beispiel-Vault", sample));
    ok &= report("boese.epub", qv::write_epub(out / "boese.epub", {"Böse <Notizen> & mehr", "", "de"}, hostile));
    ok &= report("boese.html", qv::write_html_export(out / "boese.html", "Böse <Notizen> & mehr", hostile));
    std::printf("%zu sample notes, %zu hostile notes\n", sample.size(), hostile.size());
    return ok ? 0 : 1;
}
