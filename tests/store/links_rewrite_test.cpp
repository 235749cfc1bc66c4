// Re-basing relative link targets when a note changes folder.
#include <gtest/gtest.h>

#include "store/links.hpp"

namespace qv {
namespace {

using std::filesystem::path;

// Rewrites link targets in note text for a move from one folder to another and compares the whole
// text, so everything around a target must survive as well. A relative target is resolved from the
// old folder and expressed anew from the new one; web addresses, anchors, absolute paths and
// unclosed links stay as written. The later tests add a folder that moves along with the note and
// check the result by resolving it again.
TEST(RewriteLinks, RebasesRelativeTargets) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    } cases[] = {
        {"![](../Bilder/Bild%201.png)", "/v/Projekte", "/v/.trash", "![](../Bilder/Bild%201.png)"},
        {"![](Skizze.png)", "/v/Projekte", "/v/.trash", "![](../Projekte/Skizze.png)"},
        {"![](../../Bilder/a.png)", "/v/Projekte/2024", "/v/.trash", "![](../Bilder/a.png)"},
        {"![](../Bilder/a.png)", "/v/.trash", "/v/Projekte/2024", "![](../../Bilder/a.png)"},
        {"![](Bilder/a.png)", "/v", "/v/A", "![](../Bilder/a.png)"},
        {"![x](../Bilder/a.png \"Titel (1)\")", "/v/P", "/v/A/B", "![x](../../Bilder/a.png \"Titel (1)\")"},
        {"[a](a b.png)", "/v/P", "/v/Q", "[a](../P/a%20b.png)"},
        {"[n](./x/../y.md) Text", "/v/P", "/v", "[n](P/y.md) Text"},
        // Left exactly as written.
        {"[w](https://x.de/a) [m](mailto:a@b.de) [#](#abschnitt) [d](data:image/png;base64,AA)", "/v/P", "/v/Q/R",
         "[w](https://x.de/a) [m](mailto:a@b.de) [#](#abschnitt) [d](data:image/png;base64,AA)"},
        {"[a](/abs/pfad.png) [l]() [z](zeile\nzwei)", "/v/P", "/v/Q", "[a](/abs/pfad.png) [l]() [z](zeile\nzwei)"},
        {"kein Ende ](offen", "/v/P", "/v/Q", "kein Ende ](offen"},
        {"Kein Link, nur Text.\n", "/v/P", "/v/Q", "Kein Link, nur Text.\n"},
        {"", "/v/P", "/v/Q", ""},
        {"a ](x) b ](y", "/v/P", "/v", "a ](P/x) b ](y"},
    };
    // For example, "./x/../y.md" in /v/P means /v/P/y.md, which from /v is "P/y.md". A target with
    // a blank comes back encoded, "a b.png" as "a%20b.png".
    for (const auto& c : cases)
        EXPECT_EQ(rewrite_relative_links(c.text, c.from, c.to), c.result) << c.text;
}

TEST(RewriteLinks, FolderMoveKeepsTargetsThatMovedAlong) {
    // Targets inside the moved folder keep their text, since note and target move together:
    // "../Liste.md" means /v/Projekte/Liste.md. "../../Bilder/a.png" means /v/Bilder/a.png, which
    // stays put, and the new folder lies one level deeper, so it gains one "../".
    const path moved = "/v/Projekte";
    const std::string text = "![](../../Bilder/a.png) [b](Skizze.png) [n](../Liste.md) [o](../../Andere.md)";
    EXPECT_EQ(rewrite_relative_links(text, "/v/Projekte/2024", "/v/Archiv/Projekte/2024", &moved),
              "![](../../../Bilder/a.png) [b](Skizze.png) [n](../Liste.md) [o](../../../Andere.md)");
    // Without the moved folder every relative target is re-based.
    EXPECT_EQ(rewrite_relative_links("[b](Skizze.png)", "/v/Projekte/2024", "/v/Archiv/Projekte/2024"),
              "[b](../../../Projekte/2024/Skizze.png)");
    // A folder that merely starts with the same letters is outside.
    EXPECT_EQ(rewrite_relative_links("[p](../../Projekte2/x.png)", "/v/Projekte/2024", "/v/A/Projekte/2024", &moved),
              "[p](../../../Projekte2/x.png)");
}

TEST(RewriteLinks, KeepsPointingAtTheSameFile) {
    // Resolving the rewritten target from the new folder gives the old file.
    const char* targets[] = {"a.png", "../x/b%20c.png", "../../../y.png", "tief/1/2/d.png", "%28k%29.png"};
    const path from = "/v/a/b", to = "/v/c";
    for (const char* t : targets) {
        const std::string text = std::string("![](") + t + ")";
        const std::string out = rewrite_relative_links(text, from, to);
        // Cuts off the four characters "![](" in front and the ")" behind, five in all.
        const std::string new_target = out.substr(4, out.size() - 5);
        // Compared decoded and normalised, because the rewritten target may differ in its ".."
        // steps and escapes and still name the same file.
        EXPECT_EQ(normalize_path(to / percent_decode_link(new_target)), normalize_path(from / percent_decode_link(t)))
            << t << " -> " << new_target;
    }
}

}  // namespace
}  // namespace qv
