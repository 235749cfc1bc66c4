/*
 * Checks the single web page made from several notes, mostly by comparing it with the full
 * expected text. The fixture holds a temporary vault with two pictures, and note() places each
 * note in its Notizen folder so that relative picture paths resolve. html_export_page is tested
 * first as a string; write_html_export is then held to the same string on disk, and to its errors.
 */
#include "export/html_export.hpp"

#include <gtest/gtest.h>

#include "export/epub.hpp"
#include "export/markdown_html.hpp"
#include "export_test_util.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

using namespace testing_export;

// The title must come in already escaped. The style sheet is taken from the exporter's own
// function, so a change to the CSS does not break these tests, while a change to the frame around
// it does.
std::string page_head(const std::string& escaped_title) {
    return "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"UTF-8\"><title>" + escaped_title +
           "</title><style>" + std::string(epub_style_css()) +
           "body{max-width:46em;margin:2em auto;font-family:system-ui,sans-serif}</style></head><body>\n";
}

class HtmlExport : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs after the members are constructed, so the picture bytes declared further down
        // are ready to be written here.
        root = dir.path() / "Tresor";
        spit(root / "Bilder/a.png", png);
        spit(root / "Bilder/b.jpg", jpeg);
    }
    ExportNote note(std::string title, std::string body) {
        // The values fill title, body, folder and root by position; the path is left empty.
        return ExportNote{std::move(title), std::move(body), root / "Notizen", root};
    }
    TempDir dir;
    std::filesystem::path root;
    const std::string png = picture_bytes("png");
    const std::string jpeg = picture_bytes("jpg");
};

TEST_F(HtmlExport, PageTemplate) {
    EXPECT_EQ(html_export_page("", {}), page_head("") + "</body></html>\n");
    // The title keeps its outer spaces and is only escaped. The body starts with its own heading,
    // so the note's title "N" is not put above it.
    EXPECT_EQ(html_export_page(" A < B & C ", {note("N", "# Kopf\nText")}),
              page_head(" A &lt; B &amp; C ") + "<h1>Kopf</h1>\n<p>Text</p>\n\n<hr/>\n</body></html>\n");
}

TEST_F(HtmlExport, EveryNoteIsFollowedByARule) {
    // Only the first and third note get their title as a heading, since the second brings its own.
    std::string page = html_export_page("Liste", {note("Eins", "a"), note("Zwei", "# Zwei\nb"), note("Drei", "c")});
    EXPECT_EQ(page, page_head("Liste") +
                        "<h1>Eins</h1>\n<p>a</p>\n\n<hr/>\n"
                        "<h1>Zwei</h1>\n<p>b</p>\n\n<hr/>\n"
                        "<h1>Drei</h1>\n<p>c</p>\n\n<hr/>\n"
                        "</body></html>\n");
}

TEST_F(HtmlExport, ImagesAreEmbedded) {
    std::string page = html_export_page(
        "B", {note("N", "![a](../Bilder/a.png) ![b](../Bilder/b.jpg) ![m](../Bilder/fehlt.png)")});
    EXPECT_TRUE(contains(page, "src=\"data:image/png;base64," + base64_encode(png) + "\"")) << page;
    EXPECT_TRUE(contains(page, "src=\"data:image/jpeg;base64," + base64_encode(jpeg) + "\"")) << page;
    EXPECT_FALSE(contains(page, "fehlt.png")) << page;
    // The text directly follows the end of the second picture's tag, so no empty img is left for
    // the third.
    EXPECT_TRUE(contains(page, "\" /> m</p>")) << page;  // the missing picture's alt text
}

// Every note's first footnote used to be "fn-1", so on a page with several
// notes the second note's references led to the first note's footnotes.
TEST_F(HtmlExport, FootnoteIdsAreUniquePerNote) {
    // Both notes use the same label, so their ids would be equal without the prefix, which is n
    // and the note's position counted from 1.
    std::string body = "Text[^1].\n\n[^1]: Fußnote.\n";
    std::string page = html_export_page("F", {note("Eins", body), note("Zwei", body)});
    EXPECT_EQ(count(page, "id=\"n1-fn-1\""), 1u) << page;
    EXPECT_EQ(count(page, "id=\"n2-fn-1\""), 1u) << page;
    EXPECT_EQ(count(page, "id=\"n1-fnref-1\""), 1u) << page;
    EXPECT_EQ(count(page, "id=\"n2-fnref-1\""), 1u) << page;
    EXPECT_EQ(count(page, "href=\"#n1-fn-1\""), 1u) << page;
    EXPECT_EQ(count(page, "href=\"#n2-fn-1\""), 1u) << page;
    EXPECT_EQ(count(page, "href=\"#n2-fnref-1\""), 1u) << page;
    // The quotes are part of the search: "n1-fn-1" also contains fn-1, but not with a quote right
    // before it.
    EXPECT_FALSE(contains(page, "\"fn-1\"")) << page;
    EXPECT_FALSE(contains(page, "\"#fn-1\"")) << page;
}

TEST_F(HtmlExport, WritesAndReplacesTheFile) {
    auto target = dir.path() / "export.html";
    // An older file at the target has to be replaced as a whole, not refused or added to.
    spit(target, "alt");
    ASSERT_TRUE(write_html_export(target, "T", {note("N", "x")}).ok());
    EXPECT_EQ(slurp(target), html_export_page("T", {note("N", "x")}));

    // The missing folder is not created; the export fails with a message.
    Status s = write_html_export(dir.path() / "fehlt/export.html", "T", {note("N", "x")});
    ASSERT_FALSE(s.ok());
    EXPECT_FALSE(s.error().empty());

    // An empty list is refused here, although html_export_page turns it into a page without notes.
    s = write_html_export(target, "T", {});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), kNoNotesToExport);
}

}  // namespace
}  // namespace qv
