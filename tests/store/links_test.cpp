/*
 * Checks the helpers for link targets and paths against literal expected results. Percent-coding
 * is tested in both directions, so that text survives being written into a link and read back. A
 * second group decides which targets count as external. The last group resolves dots in a path and
 * builds relative links from a folder to a target; its inputs are plain strings, and no files are
 * created for them.
 */
#include "store/links.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

using std::filesystem::path;

TEST(PercentLinks, DecodesOnlyTheFourCodes) {
    EXPECT_EQ(percent_decode_link("Bild%201%20%28neu%29.png"), "Bild 1 (neu).png");
    // Other codes such as %2F and %C3 pass through unchanged, and so does the cut-off "%2" at the
    // end.
    EXPECT_EQ(percent_decode_link("a%2Fb%C3%A4%2"), "a%2Fb%C3%A4%2");
    // "%25" is decoded last: an encoded "%" never starts a second decoding.
    EXPECT_EQ(percent_decode_link("%2520"), "%20");
    EXPECT_EQ(percent_decode_link("100%25"), "100%");
    EXPECT_EQ(percent_decode_link(""), "");
}

TEST(PercentLinks, EncodeRoundTrips) {
    EXPECT_EQ(percent_encode_link("Bild 1 (neu).png"), "Bild%201%20%28neu%29.png");
    EXPECT_EQ(percent_encode_link("50% (x)"), "50%25%20%28x%29");
    // "%20" is encoded as "%2520" and decodes to "%20" again; if the percent sign stayed bare, a
    // space would come back.
    for (const char* s : {"Bild 1 (neu).png", "%20", "%2520", "a%b c(d)e)", "ä ö/ü", ""})
        EXPECT_EQ(percent_decode_link(percent_encode_link(s)), s) << s;
}

TEST(ExternalLinks, Table) {
    // Letter case does not matter for the scheme, but "httpx:" is no match for "http:". A drive
    // path counts as external with a backslash, not with a slash.
    struct Case {
        const char* target;
        bool external;
    } cases[] = {
        {"HTTPS://example.org/a.png", true},
        {"http://x", true},
        {"MailTo:a@b.de", true},
        {"data:image/png;base64,AA", true},
        {"file:///tmp/a.png", true},
        {"#abschnitt", true},
        {"/absolut/pfad", true},
        {"C:\\bilder\\a.png", true},
        {"Bilder/a.png", false},
        {"../a.png", false},
        {"", false},
        {"C:/x", false},
        {"\\\\server\\share\\a.png", false},
        {"httpx://a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_external_link(c.target), c.external) << c.target;
}

TEST(NormalizePath, ResolvesDotsLexically) {
    EXPECT_EQ(normalize_path("a/./b/../c"), path("a/c"));
    EXPECT_EQ(normalize_path("../a"), path("a"));
    // The two leading ".." have nothing to remove and are dropped, the next one removes "a", the
    // fourth is dropped too, and "b" is left.
    EXPECT_EQ(normalize_path("../../a/../../b"), path("b"));
    EXPECT_EQ(normalize_path("/../a"), path("/a"));
    EXPECT_EQ(normalize_path("/v/Notizen/../../../etc/x"), path("/etc/x"));
    EXPECT_EQ(normalize_path("/v/./Bilder//a.png"), path("/v/Bilder/a.png"));
    EXPECT_EQ(normalize_path("a/b/"), path("a/b"));
    EXPECT_EQ(normalize_path("a/.."), path(""));
    EXPECT_EQ(normalize_path("/"), path("/"));
}

TEST(RelativePathBetween, Table) {
    // "from" is a folder: from root/Projekte/2024 two levels are climbed to reach root. Equal
    // paths give an empty string, not ".".
    struct Case {
        const char* from;
        const char* target;
        const char* rel;
    } cases[] = {
        {"root/Projekte/2024", "root/Bilder/a.png", "../../Bilder/a.png"},
        {"root", "root/Bilder/a.png", "Bilder/a.png"},
        {"/v/Notizen", "/v/Notizen/a.png", "a.png"},
        {"/v/Notizen", "/v/Notizen/Unterordner/b.png", "Unterordner/b.png"},
        {"/v/Notizen", "/v/Bilder/a.png", "../Bilder/a.png"},
        {"/v/Notizen", "/v/Notizen", ""},
        {"/v/./Notizen/", "/v/x/../Notizen/a b.png", "a b.png"},
        {"/v/Projekte", "/v/.trash/../Projekte/Skizze.png", "Skizze.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relative_path_between(c.from, c.target), c.rel) << c.from << " -> " << c.target;
}

TEST(RelativePathBetween, InvalidNameBytesBecomeReplacementCharacters) {
    // The byte FF cannot occur in UTF-8 and becomes U+FFFD, written EF BF BD.
    EXPECT_EQ(relative_path_between("/v", std::string("/v/a\xff.png")), "a\xEF\xBF\xBD.png");
}

}  // namespace
}  // namespace qv
