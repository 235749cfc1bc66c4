/*
 * Checks how link targets are classified: which scheme they have, whether they are forbidden,
 * whether they name an absolute local path, and which bytes a data image holds. The expected
 * results follow a browser's reading and not the literal spelling, so stray control characters and
 * letter case must not change a verdict.
 */
#include "export/url_rules.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Targets are read as a browser reads them: a script address written in any
// of the forms a browser accepts is caught.
TEST(UrlRules, SchemesAsBrowsersReadThem) {
    // scheme is expected in lower case, and an empty one means the target has none. In "scr\ript"
    // the \r is a carriage return, so that case has line breaks of both kinds inside the word.
    struct Case {
        std::string target;
        const char* scheme;
        bool forbidden;
    } cases[] = {
        {"javascript:alert(1)", "javascript", true},
        {"JaVaScRiPt:alert(1)", "javascript", true},
        {"  javascript:alert(1)", "javascript", true},
        {"\x01\x1f javascript:alert(1)", "javascript", true},
        {"java\tscript:alert(1)", "javascript", true},
        {"java\nscr\ript:alert(1)", "javascript", true},
        {"javascript:alert(1)\x01 ", "javascript", true},
        {"vbscript:msgbox(1)", "vbscript", true},
        {"FILE:///etc/passwd", "file", true},
        {"data:text/html;base64,PHNjcmlwdD4=", "data", true},
        {"data:image/svg+xml,<svg/>", "data", false},
        {" DATA:Image/png;base64,AAAA", "data", false},
        {"data: image/png,x", "data", true},  // not data:image/ as written
        {"https://example.org/", "https", false},
        {"mailto:a@b.de", "mailto", false},
        {"java%73cript:alert(1)", "", false},  // percent signs are no scheme letters
        {"javascript", "", false},
        {"./javascript:alert(1)", "", false},
        {"1abc:x", "", false},
        {"Notizen/a.md", "", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(url_scheme(c.target), c.scheme);
        EXPECT_EQ(is_forbidden_url(c.target), c.forbidden);
    }
}

TEST(UrlRules, LocalPathsAndDataImages) {
    // Written without C++ escapes, the second path is \\server\x. A drive letter counts only with
    // a slash or backslash after the colon, which is why "c:x" is in the other list.
    for (const char* p : {"/home/anna/a.png", "\\\\server\\x", "C:\\Users\\x.png", "c:/x.png", "//host/share/a.png"})
        EXPECT_TRUE(is_absolute_local_path(p)) << p;
    for (const char* p : {"a.png", "../a.png", "https://x/a.png", "#x", "c:x"}) EXPECT_FALSE(is_absolute_local_path(p)) << p;
    EXPECT_EQ(data_image_bytes("data:image/png;base64,Zm9v"), "foo");
    // Without ";base64" the data is percent-encoded text: %3C, %2F and %3E become "<", "/" and
    // ">".
    EXPECT_EQ(data_image_bytes("data:image/svg+xml,%3Csvg%2F%3E"), "<svg/>");
    // One character outside the base64 alphabet rejects the whole image; no partly decoded bytes
    // are returned.
    EXPECT_EQ(data_image_bytes("data:image/png;base64,Zm9v!"), std::nullopt);
    EXPECT_EQ(data_image_bytes("data:text/plain;base64,Zm9v"), std::nullopt);
    // %C3%A4 gives the two UTF-8 bytes of "ä". A percent sign not followed by two hex digits, as
    // in "%2 ", "%zz" or at the very end, stays as written.
    EXPECT_EQ(percent_decode_all("%C3%A4%2 %zz%"), "ä%2 %zz%");
}

}  // namespace
}  // namespace qv
