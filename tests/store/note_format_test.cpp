// Reading and writing note files: block detection, the frontmatter reader's
// line rules, quoting, round trips, load and save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/fs.hpp"
#include "store/note.hpp"
#include "store/text.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

using V = FrontmatterValue;

// Fixes the path and both times, so that the results in these tests depend on the text alone.
Note parse_text(std::string_view text) { return Note::parse("/v/n.md", text, TimePoint{}, TimePoint{}, false); }

// A file that cannot be read gives a marker text instead of ending the test, so the comparison in
// the caller fails and shows the marker.
std::string read_all(const fs::path& p) {
    auto r = read_file(p);
    return r ? *r : std::string("<unreadable>");
}

// ---------------------------------------------------------------- block detection

struct BlockCase {
    const char* name;
    std::string text;
    // Expected in file order. Empty both for an empty block and for text without a block; the body
    // tells the two apart.
    std::vector<FrontmatterEntry> entries;
    // The whole text if no block is recognised, otherwise what follows the line break of the
    // closing line.
    std::string body;
};

TEST(NoteParse, BlockDetection) {
    // A block opens only with a first line of exactly "---" and closes with exactly "---" or
    // "...". With a trailing space the line is ordinary content: "--- " inside a block is trimmed
    // to the key "---" with an empty value, and reading goes on to the next real marker.
    const std::vector<BlockCase> cases = {
        {"no close", "---\nno close\n", {}, "---\nno close\n"},
        {"space after opening", "--- \na: b\n---\nx\n", {}, "--- \na: b\n---\nx\n"},
        {"four hyphens", "----\na: b\n---\nx\n", {}, "----\na: b\n---\nx\n"},
        {"closed by dots", "---\na: b\n...\nbody\n", {{"a", V::text("b")}}, "body\n"},
        {"closing with trailing space does not close", "---\na: b\n--- \nc: d\n---\nbody",
         {{"a", V::text("b")}, {"---", V::text("")}, {"c", V::text("d")}}, "body"},
        {"closing line ends the file", "---\na: b\n---", {{"a", V::text("b")}}, ""},
        {"empty block", "---\n---\nbody\n", {}, "body\n"},
        {"blank line after block kept", "---\na: b\n---\n\n\nbody\n", {{"a", V::text("b")}}, "\n\nbody\n"},
        {"thematic break then paragraph", "---\nEin Absatz\n---\nRest\n",
         {{"Ein Absatz", V::text("")}}, "Rest\n"},
        {"plain text", "# Titel\nText", {}, "# Titel\nText"},
        {"empty file", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Note n = parse_text(c.text);
        EXPECT_EQ(n.frontmatter, c.entries);
        EXPECT_EQ(n.body, c.body);
    }
}

TEST(NoteParse, BomAndCrlf) {
    // The byte order mark is skipped before the opening line is compared, or the block would be
    // missed. CRLF becomes LF, while a carriage return in the middle of a line is text and stays.
    const Note n = parse_text("\xEF\xBB\xBF---\r\ntags: [a]\r\n---\r\nText\r\nlone\rcr\r\n");
    ASSERT_EQ(n.frontmatter.size(), 1u);
    EXPECT_EQ(n.frontmatter[0], (FrontmatterEntry{"tags", V::list({"a"})}));
    EXPECT_EQ(n.body, "Text\nlone\rcr\n");
    // The inline list is written in block form, and neither the byte order mark nor the CRLF line
    // ends come back.
    EXPECT_EQ(n.to_text(), "---\ntags:\n  - a\n---\nText\nlone\rcr\n");
    // The text to be written already differs from the text read, yet parsing does not mark the
    // note as changed; that is left to edits.
    EXPECT_FALSE(n.dirty);
    EXPECT_FALSE(n.last_edit.has_value());
}

TEST(NoteParse, BomOnlyAtVeryStartIsSkipped) {
    // Further in, the same three bytes are ordinary text and must not be removed.
    const Note n = parse_text("x\xEF\xBB\xBFy");
    EXPECT_EQ(n.body, "x\xEF\xBB\xBFy");
}

// ---------------------------------------------------------------- line rules

struct FmCase {
    const char* name;
    std::string text;
    // Order, letter case of keys and duplicates all count in the comparison.
    std::vector<FrontmatterEntry> entries;
};

// A key ends at the first colon followed by white space or the line end. That is why "a:b" is a
// key without a value, "a: b: c" has the value "b: c", and the colon in a URL splits nothing.
TEST(ParseFrontmatter, LineRules) {
    // The kind of value follows from its form. Items in brackets or dash lines give a list; blocks
    // that are not a pure list, "|" and ">" blocks and flow mappings are kept as Raw text with
    // their indentation. Blank parts between commas are dropped, but an empty dash item is kept:
    // "[a, 'b,c', , "d"]" has three items, while "-" followed by '- ""' has two empty ones. A
    // comment line inside a Raw block is left out and the lines around it are joined.
    const std::vector<FmCase> cases = {
        {"comments and blanks skipped", "# c\n\n   \n  # indented comment\na: 1\n", {{"a", V::text("1")}}},
        {"indented line after Text ignored", "a: 1\n  b: 2\n", {{"a", V::text("1")}}},
        {"indented line before any entry ignored", "  x\na: 1\n", {{"a", V::text("1")}}},
        {"no separator", "a:b\n", {{"a:b", V::text("")}}},
        {"colon at end of line", "Key:\n", {{"Key", V::text("")}}},
        {"tab after colon", "a:\tb\n", {{"a", V::text("b")}}},
        {"split at first colon-space only", "a: b: c\n", {{"a", V::text("b: c")}}},
        {"url value", "link: https://x.de/a\n", {{"link", V::text("https://x.de/a")}}},
        {"key trimmed, case kept", "Tags :  x  \n", {{"Tags", V::text("x")}}},
        {"empty key", ": x\n", {{"", V::text("x")}}},
        {"double-quoted", "a: \"x: y\"\n", {{"a", V::text("x: y")}}},
        {"single-quoted", "a: 'q'\n", {{"a", V::text("q")}}},
        {"escaped quote", "a: \"say \\\"hi\\\"\"\n", {{"a", V::text("say \"hi\"")}}},
        {"inline list", "t: [a, 'b,c', , \"d\"]\n", {{"t", V::list({"a", "b,c", "d"})}}},
        {"inline list empty", "t: []\n", {{"t", V::list({})}}},
        {"inline list spaces only", "t: [ , ]\n", {{"t", V::list({})}}},
        {"block list with blank line", "t:\n  - a\n\n  - b\nn: 1\n",
         {{"t", V::list({"a", "b"})}, {"n", V::text("1")}}},
        {"block list unindented items", "t:\n- a\n- b\n", {{"t", V::list({"a", "b"})}}},
        {"block list empty items", "t:\n-\n- \"\"\n", {{"t", V::list({"", ""})}}},
        {"block not a pure list", "t:\n  - a\n  b: c\n", {{"t", V::raw("  - a\n  b: c")}}},
        {"empty value then property", "a:\nb: x\n", {{"a", V::text("")}, {"b", V::text("x")}}},
        {"literal block", "a: |\n  eins\n\n  zwei\nb: x\n", {{"a", V::raw("|\n  eins\n\n  zwei")}, {"b", V::text("x")}}},
        {"folded block", "a: >-\n  x\n", {{"a", V::raw(">-\n  x")}}},
        {"flow mapping", "a: {x: 1}\n", {{"a", V::raw("{x: 1}")}}},
        {"indented line after comment joins raw", "a: |\n  x\n# c\n  y\n", {{"a", V::raw("|\n  x\n  y")}}},
        {"duplicates kept", "a: 1\nA: 2\na: 3\n", {{"a", V::text("1")}, {"A", V::text("2")}, {"a", V::text("3")}}},
        {"crlf inside raw field text", "a: 1\r\nb: 2\r\n", {{"a", V::text("1")}, {"b", V::text("2")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function gets the lines between the markers, without the markers themselves.
        EXPECT_EQ(parse_frontmatter(c.text), c.entries);
    }
}

// ---------------------------------------------------------------- quoting

TEST(YamlQuote, Triggers) {
    // Quotes are added only where the bare text would read differently: for empty text, white
    // space at either end, a first character with a meaning in YAML, a colon before a space or at
    // the end, and a "#" after a space. The same characters inside a word do no harm, so "a:b",
    // "a#b" and "C:\dir" stay bare.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},           {"a: b", "\"a: b\""}, {"-x", "\"-x\""},     {"#x", "\"#x\""},
        {"a #b", "\"a #b\""},   {" a", "\" a\""},     {"a ", "\"a \""},     {"'q'", "\"'q'\""},
        {"ends:", "\"ends:\""}, {"\"", "\"\\\"\""},   {"[a]", "\"[a]\""},   {"|", "\"|\""},
        {"?", "\"?\""},         {"@x", "\"@x\""},     {"`x", "\"`x\""},     {",x", "\",x\""},
        {"%x", "\"%x\""},       {"&x", "\"&x\""},     {"*x", "\"*x\""},     {"!x", "\"!x\""},
        {">x", "\">x\""},       {":x", "\":x\""},     {"{", "\"{\""},       {"}", "\"}\""},
        {"]", "\"]\""},         {"\u00A0a", "\"\u00A0a\""},
        {"C:\\dir", "C:\\dir"}, {"a#b", "a#b"},       {"a:b", "a:b"},       {"x \"y\"", "x \"y\""},
        {"plain text", "plain text"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(yaml_quote(in), out) << in;
}

TEST(YamlUnquote, Rules) {
    // Outer white space is trimmed first, then one matching pair of quotes is taken off.
    EXPECT_EQ(yaml_unquote("  x  "), "x");
    EXPECT_EQ(yaml_unquote("\"a\\\"b\""), "a\"b");
    EXPECT_EQ(yaml_unquote("'a\\\"b'"), "a\"b");
    EXPECT_EQ(yaml_unquote("'it''s'"), "it''s");  // no doubled-quote rule
    // A backslash with "n" is not an escape here: both characters stay, and no line break appears.
    EXPECT_EQ(yaml_unquote("\"a\\nb\""), "a\\nb");
    // A single quote character is first and last character at once, so a pair needs a length of at
    // least two. The next case has two different quotes, which do not form a pair either.
    EXPECT_EQ(yaml_unquote("\""), "\"");
    EXPECT_EQ(yaml_unquote("\"a'"), "\"a'");
    EXPECT_EQ(yaml_unquote("\"\""), "");
}

// No line break or other control character is ever written bare: they go
// into a double-quoted value as \u00XX, and only those escapes (and \u005c
// for a backslash that would start one) are read, so that backslashes in
// files written before keep meaning themselves.
TEST(YamlQuote, ControlCharactersAreEscapedAndReadBack) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb", "\"a\\u000ab\""},
        {"tab\there", "\"tab\\u0009here\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\r", "\"\\u000d\""},
        {"del\x7f", "\"del\\u007f\""},
        {"lit \\u000a\n", "\"lit \\u005cu000a\\u000a\""},  // a literal escape text stays literal
        {"q\"\n", "\"q\\\"\\u000a\""},
        // C1 controls (U+0080-U+009F; U+0085 is a line break), not the letters beside them.
        {"nel\u0085x", "\"nel\\u0085x\""},
        {"\u0080\u009f", "\"\\u0080\\u009f\""},
        {"lit \\u0085\u0085", "\"lit \\u005cu0085\\u0085\""},
        {"ä\u0085ö", "\"ä\\u0085ö\""},
        {"\u00a0x\u00c2", "\"\u00a0x\u00c2\""},  // quoted for its leading white space only
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(yaml_quote(in), out) << in;
        EXPECT_EQ(yaml_unquote(yaml_quote(in)), in) << in;
        const std::string quoted = yaml_quote(in);
        // The length 5 is given so that the NUL is part of the searched set; without it the string
        // would end before the NUL.
        EXPECT_EQ(quoted.find_first_of(std::string("\n\r\t\x7f\0", 5)), std::string::npos) << in;
        // The search above compares single bytes and cannot find a C1 control, which takes two
        // bytes in UTF-8: U+0085 is C2 85.
        EXPECT_FALSE(has_control_char(quoted)) << in;
    }
    // A no-break space calls for quotes at the edge of a value, not between words.
    EXPECT_EQ(yaml_quote("Grüße\u00a0aus Köln"), "Grüße\u00a0aus Köln");
    // What files written before hold reads as it always did.
    EXPECT_EQ(yaml_unquote("\"C:\\new: x\""), "C:\\new: x");
    // U+0041 is a letter and U+00A0 a space, not control characters, so these escapes are not read
    // and their six characters stay as text.
    EXPECT_EQ(yaml_unquote("\"\\u0041\""), "\\u0041");
    EXPECT_EQ(yaml_unquote("\"\\u00a0\""), "\\u00a0");
    EXPECT_EQ(yaml_unquote("'a\\u000ab'"), "a\\u000ab");  // single quotes have no escapes
}

TEST(NoteFile, CarriageReturnsBeforeALineEndSurviveLoadAndSave) {
    // The first parse may normalise the text, but a second one must find nothing more to change.
    // If just one carriage return were taken off per load, "a\r\r\nb" would become "a\r\nb" and,
    // saved like that, "a\nb" on the next load.
    for (const std::string text : {"a\r\r\nb", "x\r\r\r\n", "\r\r\n\r\n", "---\ntitle: T\n---\nz\r\r\n"}) {
        const Note first = Note::parse("n.md", text, {}, {}, false);
        const Note again = Note::parse("n.md", first.to_text(), {}, {}, false);
        EXPECT_EQ(again.body, first.body) << text;
        EXPECT_EQ(again.to_text(), first.to_text()) << text;
    }
}

// Every value that the writer can produce reads back as itself.
TEST(Frontmatter, RoundTripsValues) {
    // Each text either resembles YAML syntax or holds quotes, backslashes or non-ASCII letters,
    // where the writer's quoting and the reader's unquoting have to agree.
    const std::vector<std::string> texts = {"a: b", "-x", "#x", "a #b", " a", "a ", "'q'", "C:\\dir", "a#b", "\"",
                                            "x\\\"y", "\\", "ends:", "[a, b]", "{x}", "|", ">", "ümlaut", "a\\"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        const std::vector<FrontmatterEntry> e = {{"k", V::text(t)}};
        EXPECT_EQ(parse_frontmatter(write_frontmatter(e)), e);
        // List items go through the same quoting. The empty item between two others must be
        // written as "" to keep its place.
        const std::vector<FrontmatterEntry> l = {{"k", V::list({t, "", t})}};
        EXPECT_EQ(parse_frontmatter(write_frontmatter(l)), l);
    }
}

TEST(Frontmatter, WrittenForms) {
    // An empty list needs "[]", because a bare "none:" would come back as empty text. Raw text
    // starting with "|" follows the key on its line; Raw text starting with an indentation or a
    // dash begins on the line below.
    const std::vector<FrontmatterEntry> e = {
        {"empty", V::text("")},
        {"list", V::list({"a", ""})},
        {"none", V::list({})},
        {"block", V::raw("|\n  eins\n\n  zwei")},
        {"nested", V::raw("  - a\n  b: c")},
        {"dash", V::raw("- a\n-x")},
    };
    const std::string text = write_frontmatter(e);
    EXPECT_EQ(text,
              "empty:\n"
              "list:\n  - a\n  - \"\"\n"
              "none: []\n"
              "block: |\n  eins\n\n  zwei\n"
              "nested:\n  - a\n  b: c\n"
              "dash:\n- a\n-x\n");
    EXPECT_EQ(parse_frontmatter(text), e);
    EXPECT_EQ(write_frontmatter({}), "");
}

TEST(Frontmatter, RawBlockWithTrailingBlankLineRoundTrips) {
    // The blank line before "b" belongs to the Raw value, which therefore ends in a line feed. The
    // writer adds its own line end after that, which gives the blank line back. Dropping it on
    // reading would change the file on save.
    const std::string text = "a: |\n  x\n\nb: y\n";
    const auto e = parse_frontmatter(text);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].value, V::raw("|\n  x\n"));
    EXPECT_EQ(write_frontmatter(e), text);
}

// A "---" line pasted into the raw properties field must not close the block.
TEST(Frontmatter, RawValueWithMarkerLinesStaysInsideTheBlock) {
    // Without a surrounding block "---" has no special meaning here: it is a line that is neither
    // a property nor a comment, and it joins the Raw value of "a".
    const auto pasted = parse_frontmatter("a:\n  x: 1\n---\nb: 2\n");
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0].value, V::raw("  x: 1\n---"));

    // A bare "---" in the file would end the block, so the writer has to give such a line another
    // form and the reader has to undo it. The variants with trailing spaces check that values
    // which already resemble the changed form still come back exactly.
    const std::vector<std::vector<FrontmatterEntry>> cases = {
        pasted,
        {{"a", V::raw("---\n  x")}, {"b", V::text("2")}},
        {{"a", V::raw("  x\n--- ")}, {"b", V::text("2")}},
        {{"a", V::raw("  x\n---  \n  y")}, {"b", V::text("2")}},
    };
    for (const auto& entries : cases) {
        // Each case must begin with a Raw entry, because the result of as_raw() is dereferenced
        // without a check.
        SCOPED_TRACE(entries[0].value.as_raw()->text);
        Note n = parse_text("");
        n.frontmatter = entries;
        n.body = "Text\n";
        // The trip goes through the whole note text, not just the property lines, since the
        // closing marker is looked for there.
        const Note back = parse_text(n.to_text());
        EXPECT_EQ(back.frontmatter, entries);
        EXPECT_EQ(back.body, "Text\n");
    }

    // A Raw value made elsewhere with a "..." line never closes the block either.
    Note n = parse_text("");
    // The checks cover the body and the property after this value; the text of the Raw value
    // itself is not compared.
    n.frontmatter = {{"a", V::raw("|\n...")}, {"b", V::text("2")}};
    n.body = "Text\n";
    const Note back = parse_text(n.to_text());
    EXPECT_EQ(back.body, "Text\n");
    EXPECT_EQ(frontmatter_get(back.frontmatter, "b"), "2");
}

TEST(Frontmatter, ExistingMarkerLikeLinesKeepTheirBytes) {
    // Here the marker-like lines come from the file. They have to be written with the same number
    // of trailing spaces they were read with, and "b" must still be found after them.
    const std::string file = "---\na:\n  x\n--- \n---  \nb: 2\n---\nText\n";
    EXPECT_EQ(parse_text(file).to_text(), file);
}

// ---------------------------------------------------------------- to_text

TEST(NoteToText, EntriesDecideTheBlock) {
    Note n = parse_text("---\n---\nbody\n");
    // Without entries no block is written, so an empty block in the file disappears on save. The
    // first entry brings the markers back.
    EXPECT_EQ(n.to_text(), "body\n");
    n.frontmatter.push_back({"pinned", V::text("true")});
    EXPECT_EQ(n.to_text(), "---\npinned: true\n---\nbody\n");

    Note closed_by_dots = parse_text("---\na: b\n...\nbody");
    EXPECT_EQ(closed_by_dots.to_text(), "---\na: b\n---\nbody");
}

TEST(NoteToText, ThematicBreakParagraphReadAsProperty) {
    const Note n = parse_text("---\nAbsatz\n---\nRest\n");
    // The paragraph was read as a key without a value and gains a colon on writing. The file text
    // changes, but the entries read from it stay the same.
    EXPECT_EQ(n.to_text(), "---\nAbsatz:\n---\nRest\n");
    EXPECT_EQ(parse_text(n.to_text()).frontmatter, n.frontmatter);
}

// A body that itself looks like a frontmatter block gets an empty block
// before it, so it does not come back with properties it never had.
TEST(NoteToText, BodyThatLooksLikeABlockKeepsItsText) {
    // The last body starts with a byte order mark, which would be skipped at the start of a file.
    // The empty block moves it away from there, so it survives as text.
    const std::vector<std::string> bodies = {
        "---\nEin Absatz\n---\nRest\n",
        "---\nx\n...\n",
        "---\n---",
        "\xEF\xBB\xBFText",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        Note n = parse_text("");
        n.body = body;
        const Note back = parse_text(n.to_text());
        EXPECT_TRUE(back.frontmatter.empty());
        EXPECT_EQ(back.body, body);
        // The second trip starts from a parsed note, which has no record of the empty block; the
        // writer must add it again because of the body alone.
        EXPECT_EQ(parse_text(back.to_text()).body, body);
    }
    // An opening line without a closing one is not read as a block, so nothing is put before this
    // body.
    Note plain = parse_text("");
    plain.body = "---\nonly an opening line\n";
    EXPECT_EQ(plain.to_text(), plain.body);
}

// Normalising save: comments and blank lines go, "..." becomes "---",
// single quotes go, lines without a separator gain a colon.
TEST(NoteToText, NormalisesTheFileText) {
    // The indented line "  lost" follows a plain text value, belongs to no entry and is therefore
    // missing from the output.
    const Note n = parse_text(
        "---\n# Kommentar\ntitle: 'Hallo'\n\nflag\ntags: [a, b]\nnote: x\n  lost\n...\nBody\n");
    EXPECT_EQ(n.to_text(), "---\ntitle: Hallo\nflag:\ntags:\n  - a\n  - b\nnote: x\n---\nBody\n");
}

// ---------------------------------------------------------------- load and save

TEST(NoteFiles, LoadReadsTextAndTimes) {
    TempDir dir;
    const fs::path p = dir.path() / "a.md";
    ASSERT_TRUE(write_file_safe(p, "---\ntitle: X\n---\nText"));
    // The times are taken from the file before loading, so the note is compared with the file and
    // not with the clock.
    auto times = file_times(p);
    ASSERT_TRUE(times);
    // The second argument ends up in in_trash; the path plays no part here, as the file lies in an
    // ordinary folder.
    auto n = Note::load(p, true);
    ASSERT_TRUE(n) << n.error();
    EXPECT_EQ(n->modified, times->modified);
    EXPECT_EQ(n->created, times->created);
    EXPECT_TRUE(n->in_trash);
    EXPECT_FALSE(n->dirty);
    EXPECT_EQ(n->body, "Text");
    EXPECT_EQ(frontmatter_get(n->frontmatter, "title"), "X");
}

TEST(NoteFiles, LoadFailures) {
    TempDir dir;
    EXPECT_FALSE(Note::load(dir.path() / "missing.md", false));
    EXPECT_FALSE(Note::load(dir.path(), false));
    const fs::path bad = dir.path() / "bad.md";
    // C3 starts a two-byte character, but 28 is no continuation byte, so the text is not valid
    // UTF-8 and loading must fail instead of replacing bytes.
    ASSERT_TRUE(write_file_safe(bad, "ok \xC3\x28 not"));
    auto r = Note::load(bad, false);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
}

TEST(NoteFiles, SaveWritesNormalisedTextAndClearsState) {
    TempDir dir;
    // Neither "sub" nor "deeper" exists yet; saving has to create both.
    const fs::path p = dir.path() / "sub" / "deeper" / "n.md";
    Note n = Note::parse(p, "\xEF\xBB\xBF---\r\ntags: [a]\r\n---\r\nText\r\n", TimePoint{}, TimePoint{}, false);
    const TimePoint created = n.created;
    n.dirty = true;
    n.last_edit = std::chrono::steady_clock::now();
    ASSERT_TRUE(n.save());
    EXPECT_EQ(read_all(p), "---\ntags:\n  - a\n---\nText\n");
    EXPECT_FALSE(n.dirty);
    EXPECT_FALSE(n.last_edit);
    EXPECT_EQ(n.created, created);
    auto times = file_times(p);
    ASSERT_TRUE(times);
    // After a save the note holds the modification time of the new file, while the creation time
    // it already had is left alone.
    EXPECT_EQ(n.modified, times->modified);

    auto again = Note::load(p, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->frontmatter, n.frontmatter);
    EXPECT_EQ(again->body, n.body);
}

TEST(NoteFiles, LoadAndSaveKeepTheFileBytes) {
    TempDir dir;
    const fs::path p = dir.path() / "n.md";
    // All values are already in the form the writer produces, with quotes only where needed, so no
    // normalising hides a lost byte. The blank lines and trailing spaces in the body must survive
    // as well.
    const std::string file =
        "---\ntags:\n  - projekt/buch\n  - \"\"\ntitle: \"Plan: 1\"\nnotiz: |\n  eins\n\n  zwei\n"
        "meta:\n  a: 1\n  - b\nleer: []\n---\n\n# Überschrift\n\nText mit  zwei  Leerzeichen \n\n\n";
    ASSERT_TRUE(write_file_safe(p, file));
    auto n = Note::load(p, false);
    ASSERT_TRUE(n);
    ASSERT_TRUE(n->save());
    EXPECT_EQ(read_all(p), file);
}

TEST(NoteFiles, FailedSaveLeavesFileAndNote) {
    TempDir dir;
    const fs::path folder = dir.path() / "ro";
    ASSERT_TRUE(qv::create_directories(folder));
    const fs::path p = folder / "n.md";
    ASSERT_TRUE(write_file_safe(p, "alt\n"));
    auto loaded = Note::load(p, false);
    ASSERT_TRUE(loaded);
    Note n = *loaded;
    n.body = "neu\n";
    n.dirty = true;
    const auto edit = std::chrono::steady_clock::now();
    n.last_edit = edit;
    const TimePoint modified_before = n.modified;
    // The lock is taken back even if setting it failed, before the test is skipped.
    if (!set_unwritable(folder, p, true)) {
        set_unwritable(folder, p, false);
        GTEST_SKIP() << "cannot make a folder unwritable here";
    }
    const Status s = n.save();
    // The folder is made writable again before the first check, so no result of the checks can
    // leave it locked.
    set_unwritable(folder, p, false);
    EXPECT_FALSE(s);
    // EXPECT_FALSE does not end the test, and error() may be read only when the status is a
    // failure.
    if (!s) {
        EXPECT_FALSE(s.error().empty());
    }
    EXPECT_EQ(read_all(p), "alt\n");
    // Everything that marks the note as unsaved must stay, together with the new text, so that a
    // later save can still write it.
    EXPECT_TRUE(n.dirty);
    EXPECT_EQ(n.last_edit, edit);
    EXPECT_EQ(n.modified, modified_before);
    EXPECT_EQ(n.body, "neu\n");
}

TEST(NoteFiles, SaveOverAFolderFails) {
    TempDir dir;
    const fs::path p = dir.path() / "n.md";
    // The folder stands at the path of the note itself, so the text cannot be put in place there.
    ASSERT_TRUE(qv::create_directories(p));
    Note n = Note::parse(p, "Text", TimePoint{}, TimePoint{}, false);
    n.dirty = true;
    EXPECT_FALSE(n.save());
    EXPECT_TRUE(n.dirty);
    EXPECT_TRUE(fs::is_directory(p));
}

TEST(NoteFiles, SaveFailsWhenFolderCannotBeMade) {
    TempDir dir;
    // A regular file stands where the parent folder would have to be, so creating that folder
    // fails, and the file must keep its content.
    const fs::path blocker = dir.path() / "file";
    ASSERT_TRUE(write_file_safe(blocker, "x"));
    Note n = Note::parse(blocker / "n.md", "Text", TimePoint{}, TimePoint{}, false);
    n.dirty = true;
    EXPECT_FALSE(n.save());
    EXPECT_TRUE(n.dirty);
    EXPECT_EQ(read_all(blocker), "x");
}

}  // namespace
}  // namespace qv
