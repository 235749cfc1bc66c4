// Git graphs: the parser (commits, branches, merges, cherry-picks), its error
// texts, the branch order and where commits are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/gitgraph.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "error_cases.hpp"
#include "svg_shapes.hpp"

namespace qv {
namespace {

// Parses git graphs and checks the commit model, the error texts, the order of the lanes and the
// drawn SVG. Parser tests go through parse(), which reads optional front matter first and hands
// the resulting settings to parse_gitgraph, and then compare the text built here: id, branch,
// look, tags and parents of each commit in order. Drawing tests call mermaid_to_svg and pick
// circles and rectangles out of the result, so they check positions and colours without rendering
// pixels.
std::string summary(const GitGraph& g) {
    // Indexed by the numeric value of the commit's look, so the order must follow the enum. An
    // ordinary commit adds nothing.
    static const char* looks[] = {"", "(reverse)", "(highlight)", "(merge)", "(cherry)"};
    std::string s;
    for (const auto& c : g.commits) {
        if (!s.empty()) s += ' ';
        s += c.id + "@" + g.branches[c.branch].name + looks[static_cast<int>(c.look)];
        for (const auto& t : c.tags) s += "[" + t + "]";
        // Parents are indexes into the commit list. The first follows "<" and the others ",", so a
        // merge of B into a branch whose head is A reads "<A,B"; a commit without parents writes
        // nothing.
        for (std::size_t k = 0; k < c.parents.size(); ++k) s += (k ? "," : "<") + g.commits[c.parents[k]].id;
    }
    return s;
}

// `front`: the lines of a front-matter block, without its "---".
Result<GitGraph> parse(const std::string& src, const std::string& front = {}) {
    // The caller passes only the inner lines and the "---" fences are added here. Without front
    // matter an empty text is read, so that both cases take the same path.
    auto config = read_diagram_config(front.empty() ? std::string() : "---\n" + front + "\n---\n");
    return parse_gitgraph(source_lines(src), gitgraph_config(config->config));
}

// Merges and cherry-picks list the current head first and the commit they bring in second. A type
// given on a merge replaces the merge look, and a tag given on a cherry-pick replaces the
// generated "cherry-pick:" tag.
TEST(GitGraphParser, CommitsBranchesMergesAndCherryPicks) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"gitGraph\n  commit id: \"A\"\n  branch develop\n  checkout develop\n  commit id: \"B\"\n  checkout main\n"
         "  merge develop id: \"M\"",
         "A@main B@develop<A M@main(merge)<A,B"},
        // attributes in any order, with or without a space after the colon, several tags
        {"gitGraph\n  commit id: \"R\" type: REVERSE tag: \"RC_1\"\n  commit type:HIGHLIGHT id:\"H\" tag:\"a\" tag:\"b\"\n"
         "  commit type: NORMAL id: \"N\" msg: \"egal\"",
         "R@main(reverse)[RC_1] H@main(highlight)[a][b]<R N@main<H"},
        // "branch" switches to the new branch, which starts at the current head; "switch" is "checkout"
        {"gitGraph\n  commit id: \"1\"\n  branch \"cherry-pick\"\n  commit id: \"2\"\n  switch main\n  commit id: \"3\"\n"
         "  merge cherry-pick tag: \"t\" type: REVERSE",
         "1@main 2@cherry-pick<1 3@main<1 ?@main(reverse)[t]<3,2"},
        {"gitGraph\n  commit id: \"Z\"\n  branch develop\n  branch release\n  commit id: \"A\"\n  checkout main\n"
         "  commit id: \"O\"\n  checkout develop\n  commit id: \"B\"\n  checkout main\n  merge develop id: \"M\"\n"
         "  checkout release\n  cherry-pick id: \"M\" parent: \"B\"\n  cherry-pick id: \"O\" tag: \"eigen\"",
         "Z@main A@release<Z O@main<Z B@develop<Z M@main(merge)<O,B ?@release(cherry)[cherry-pick:M|parent:B]<A,M "
         "?@release(cherry)[eigen]<?,O"},
        // accessibility texts are no statements, also over several lines
        {"gitGraph\n  accTitle: Titel\n  accDescr {\n    commit und merge\n    hier nur Text\n  }\n  commit id: \"A\"\n"
         "  accDescr: kurz",
         "A@main"},
    };
    for (const auto& c : cases) {
        auto g = parse(c.source);
        ASSERT_TRUE(g.ok()) << c.source << " → " << g.error();
        // generated ids ("4-1a2b3c4") show as "?"
        EXPECT_EQ(std::regex_replace(summary(*g), std::regex("\\b[0-9]+-[0-9a-f]{7}\\b"), "?"), c.expected) << c.source;
    }
    // generated ids are the same on every parse
    auto a = parse("gitGraph\n  commit\n  commit"), b = parse("gitGraph\n  commit\n  commit");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(summary(*a), summary(*b));
    // A generated id starts with the position of the commit, counted from 0, so the second commit
    // gets "1-" and seven hex digits.
    EXPECT_TRUE(std::regex_match(a->commits[1].id, std::regex("1-[0-9a-f]{7}"))) << a->commits[1].id;

    // Direction and colon are both optional, and left to right applies when no direction is given.
    struct Dir {
        const char* header;
        GitDir dir;
    } dirs[] = {{"gitGraph", GitDir::LR}, {"gitGraph:", GitDir::LR}, {"gitGraph LR:", GitDir::LR},
                {"gitGraph TB:", GitDir::TB}, {"gitGraph BT:", GitDir::BT}};
    for (const auto& d : dirs) {
        auto g = parse(std::string(d.header) + "\n  commit");
        ASSERT_TRUE(g.ok()) << d.header << " → " << g.error();
        EXPECT_EQ(g->dir, d.dir) << d.header;
    }
}

// Merging a branch that has no commit of its own counts as already merged, since both heads are
// the same commit. Picking a merge commit needs "parent:", and it must name one of that commit's
// direct parents: for M these are A and B, so "C" is refused.
TEST(GitGraphParser, ErrorsNameTheLine) {
    // The helper stops at the first source that renders without an error, so the rows after it are
    // not checked in that run.
    error_cases::expect_errors({
        {"gitGraph\n  commit\n  branch main", "Zeile 3: Zweig „main“ gibt es schon"},
        {"gitGraph\n  checkout nirgends", "Zeile 2: unbekannter Zweig „nirgends“"},
        {"gitGraph\n  commit\n  merge main", "Zeile 3: ein Zweig kann nicht mit sich selbst"},
        {"gitGraph\n  commit\n  branch b\n  checkout main\n  merge b", "Zeile 5: Zweig „b“ ist schon zusammengeführt"},
        {"gitGraph\n  branch b\n  commit\n  checkout main\n  merge b", "Zeile 5: Zweig „main“ hat noch keinen Commit"},
        {"gitGraph\n  commit\n  cherry-pick id: \"X\"", "Zeile 3: unbekannter Commit „X“"},
        {"gitGraph\n  commit id: \"X\"\n  commit\n  cherry-pick id: \"X\"", "Zeile 4: Commit „X“ liegt schon auf dem Zweig „main“"},
        {"gitGraph\n  commit\n  branch b\n  commit id: \"B\"\n  checkout main\n  merge b id: \"M\"\n  branch c\n"
         "  commit\n  cherry-pick id: \"M\"",
         "Zeile 9: beim Übernehmen des Merge-Commits „M“ „parent:“ angeben"},
        {"gitGraph\n  commit id: \"A\"\n  branch b\n  commit id: \"B\"\n  checkout main\n  merge b id: \"M\"\n  branch c\n"
         "  commit\n  cherry-pick id: \"M\" parent: \"C\"",
         "Zeile 9: „C“ ist kein direkter Vorgänger von „M“"},
        {"gitGraph\n  commit type: BOLD", "Zeile 2: Typ NORMAL, REVERSE oder HIGHLIGHT erwartet, gefunden „BOLD“"},
        {"gitGraph\n  commit order: 1", "Zeile 2: „id:“, „type:“, „tag:“, „msg:“ erwartet, gefunden „order:“"},
        {"gitGraph\n  commit id: \"offen", "Zeile 2: schließendes „\"“ erwartet"},
        {"gitGraph\n  branch b order: x", "Zeile 2: eine Zahl nach „order:“"},
        {"gitGraph\n  push origin", "Zeile 2: „commit“, „branch“, „checkout“, „merge“ oder „cherry-pick“ erwartet"},
        {"gitGraph RL:\n  commit", "Zeile 1: Richtung „LR:“, „TB:“ oder „BT:“"},
    });
}

// In the second row main has order 2: test2 and test3 have none and come first, then test4 with 1,
// main with 2 and test1 with 3. In the first row main has no order set and leads even before test3
// with 1.
TEST(GitGraphLanes, MainFirstThenUnorderedThenByOrder) {
    struct Case {
        const char* front;
        const char* source;
        const char* expected;
    } cases[] = {
        {"", "gitGraph\n  commit\n  branch test1 order: 3\n  branch test2 order: 2\n  branch test3 order: 1",
         "main test3 test2 test1"},
        {"config:\n  gitGraph:\n    mainBranchOrder: 2",
         "gitGraph\n  commit\n  branch test1 order: 3\n  branch test2\n  branch test3\n  branch test4 order: 1",
         "test2 test3 test4 main test1"},
        {"config:\n  gitGraph:\n    mainBranchName: 'MetroLine1'", "gitGraph\n  commit\n  branch b\n  checkout MetroLine1",
         "MetroLine1 b"},
    };
    for (const auto& c : cases) {
        auto g = parse(c.source, c.front);
        ASSERT_TRUE(g.ok()) << c.source << " → " << g.error();
        std::string names;
        // The lanes come back as branch indexes in drawing order, which are turned into names here
        // to be compared as one text.
        for (int b : branch_lanes(*g)) names += (names.empty() ? "" : " ") + g->branches[b].name;
        EXPECT_EQ(names, c.expected) << c.source;
    }
}

// The centres of the plain commit circles, in drawing order.
std::vector<svg_shapes::Circle> commits(const std::string& svg) {
    std::vector<svg_shapes::Circle> out;
    for (const auto& c : svg_shapes::circles(svg))
        if (c.r == 10) out.push_back(c);
    return out;
}

TEST(GitGraphDraw, CommitsFollowTimeUnlessParallelAndLanesFollowTheDirection) {
    // Commit 0 is on main, 1 and 2 on develop, 3 and 4 on main again. The checks below use these
    // positions.
    const std::string body = "  commit\n  branch develop\n  commit\n  commit\n  checkout main\n  commit\n  commit";
    auto timed = mermaid_to_svg("gitGraph\n" + body, mermaid_default_theme());
    auto parallel = mermaid_to_svg("---\nconfig:\n  gitGraph:\n    parallelCommits: true\n---\ngitGraph\n" + body,
                                   mermaid_default_theme());
    ASSERT_TRUE(timed.ok() && parallel.ok());
    auto t = commits(*timed), p = commits(*parallel);
    // Must hold before the checks below, which read up to index 4.
    ASSERT_EQ(t.size(), 5u);
    ASSERT_EQ(p.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_GT(t[i].cx, t[i - 1].cx);  // one step per commit, in order
    EXPECT_DOUBLE_EQ(p[3].cx, p[1].cx);  // main's second commit beside develop's first
    EXPECT_DOUBLE_EQ(p[4].cx, p[2].cx);
    EXPECT_LT(p[0].cy, p[1].cy);  // develop below main

    // The vertical directions swap the axes: time runs along y and the lanes lie side by side
    // along x. With BT time runs upwards, so a later commit has the smaller y.
    auto tb = mermaid_to_svg("gitGraph TB:\n" + body, mermaid_default_theme());
    auto bt = mermaid_to_svg("gitGraph BT:\n" + body, mermaid_default_theme());
    ASSERT_TRUE(tb.ok() && bt.ok());
    auto down = commits(*tb), up = commits(*bt);
    EXPECT_LT(down[0].cy, down[1].cy);
    EXPECT_LT(down[0].cx, down[1].cx);  // develop right of main
    EXPECT_GT(up[0].cy, up[1].cy);
}

TEST(GitGraphDraw, ThemeVariablesAndSwitchesFromTheFrontMatter) {
    // One commit on main and one highlighted on b, so that each of the two colours set below can
    // appear on exactly one shape.
    const std::string src = "gitGraph\n  commit\n  branch b\n  commit type: HIGHLIGHT";
    auto plain = mermaid_to_svg(src, mermaid_default_theme());
    auto themed = mermaid_to_svg("---\nconfig:\n  gitGraph:\n    showBranches: false\n    showCommitLabel: false\n"
                                 "  themeVariables:\n    'git0': '#ff0000'\n    'gitInv1': '#00ff00'\n---\n" + src,
                                 mermaid_default_theme());
    ASSERT_TRUE(plain.ok() && themed.ok());
    // The plain drawing must contain both texts, otherwise their absence from the themed one would
    // prove nothing.
    EXPECT_NE(plain->find("stroke-dasharray:2"), std::string::npos);  // branch lines
    EXPECT_NE(plain->find(">main<"), std::string::npos);
    EXPECT_EQ(themed->find("stroke-dasharray:2"), std::string::npos);
    EXPECT_EQ(themed->find(">main<"), std::string::npos);
    // The first commit has a generated id starting with "0-", which would directly follow the ">"
    // of its text element if labels were drawn.
    EXPECT_EQ(themed->find(">0-"), std::string::npos);  // no commit labels
    EXPECT_EQ(svg_shapes::filled(svg_shapes::circles(*themed), "#ff0000").size(), 1u);
    EXPECT_EQ(svg_shapes::filled(svg_shapes::rects(*themed), "#00ff00").size(), 1u);  // the highlight on branch b
    // the ninth branch takes the first colour again
    std::string many = "gitGraph\n  commit\n";
    // Main and b1 to b8 make nine branches with one commit each. With eight colours b8 is back at
    // the first one, so two circles carry it: the commit on main and the one on b8.
    for (int i = 1; i <= 8; ++i) many += "  branch b" + std::to_string(i) + "\n  commit\n";
    auto cyc = mermaid_to_svg(many, mermaid_default_theme());
    ASSERT_TRUE(cyc.ok());
    EXPECT_EQ(svg_shapes::filled(svg_shapes::circles(*cyc), mermaid_default_theme().git_colors[0]).size(), 2u);
}

TEST(GitGraphDraw, LabelsNameCommitsButNeitherPlainMergesNorCherryPicks) {
    const std::string src =
        "gitGraph\n  commit id: \"A\"\n  branch b\n  commit id: \"B\"\n  checkout main\n  merge b\n  commit id: \"C\"\n"
        "  checkout b\n  commit id: \"D\"\n  checkout main\n  merge b id: \"M\"\n  checkout b\n  cherry-pick id: \"C\"";
    // The model is parsed as well because the merge and the cherry-pick have generated ids, which
    // are needed to search the drawing for them.
    auto g = parse(src);
    auto svg = mermaid_to_svg(src, mermaid_default_theme());
    ASSERT_TRUE(g.ok() && svg.ok());
    // With ">" and "<" around it, only a text element with exactly this content matches. M is
    // shown because the source gives it an id, and the cherry-pick appears through its tag alone.
    for (const char* shown : {">A<", ">B<", ">C<", ">D<", ">M<", ">cherry-pick:C<"}) EXPECT_NE(svg->find(shown), std::string::npos) << shown;
    // Index 2 follows from the source: A is 0, B is 1 and the first merge is 2.
    EXPECT_EQ(svg->find(">" + g->commits[2].id + "<"), std::string::npos);  // the merge without an id of its own
    EXPECT_EQ(svg->find(">" + g->commits.back().id + "<"), std::string::npos);  // the cherry-pick
}

}  // namespace
}  // namespace qv
