/*
 * Checks the steps that turn a note's Markdown into HTML for the page and XHTML for the book. The
 * small text functions are tested alone first, then markdown_to_html and markdown_to_xhtml, which
 * have to give well-formed output and keep typed HTML as text. The picture tests share a vault on
 * disk; the book version collects its pictures in a list that is passed from chapter to chapter,
 * while the page version puts them into the address itself. Expected strings are exact where the
 * markup matters and partial elsewhere.
 */
#include "export/markdown_html.hpp"

#include <gtest/gtest.h>

#include "export_test_util.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

using testing_export::as_png;
using testing_export::contains;
using testing_export::picture_bytes;
using testing_export::spit;
using testing_export::xml_error;

// This step works on plain text before the Markdown is parsed. A pair needs both ends on one line
// and no space just inside the opening signs, so "== a==" stays. It knows only backtick fences;
// inline code and tilde fences do get marks here, and the tests of markdown_to_html show that they
// are gone from inline code in the end.
TEST(MarksToHtml, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a ==b== c ==d==", "a <mark>b</mark> c <mark>d</mark>"},
        {"== a==", "== a=="},
        {"ein == allein", "ein == allein"},
        {"==offen\nzu==", "==offen\nzu=="},  // never across lines
        {"`==code==`", "`<mark>code</mark>`"},
        {"```\n==x==\n```\n==y==", "```\n==x==\n```\n<mark>y</mark>"},
        {"  ```py\n==x==\n  ```", "  ```py\n==x==\n  ```"},
        {"~~~\n==x==\n~~~", "~~~\n<mark>x</mark>\n~~~"},  // only backtick fences count
        {"==a==\n", "<mark>a</mark>\n"},
        {"ohne\n\n", "ohne\n\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(marks_to_html(c.in), c.out) << c.in;
}

TEST(HtmlEscape, EscapesOnlyTheFourCharacters) {
    EXPECT_EQ(html_escape("a & b < c > d \"e\" 'f'"), "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'");
    // Text that is already escaped gets escaped again, so the function may be applied only once to
    // a value.
    EXPECT_EQ(html_escape("&amp;"), "&amp;amp;");
    EXPECT_EQ(html_escape("Grüße"), "Grüße");
}

TEST(ImageMediaType, Table) {
    EXPECT_EQ(image_media_type("jpg"), "image/jpeg");
    EXPECT_EQ(image_media_type("jpeg"), "image/jpeg");
    EXPECT_EQ(image_media_type("gif"), "image/gif");
    EXPECT_EQ(image_media_type("svg"), "image/svg+xml");
    EXPECT_EQ(image_media_type("webp"), "image/webp");
    EXPECT_EQ(image_media_type("png"), "image/png");
    // An extension without an entry of its own falls back to image/png, as does an empty one. The
    // label is right for a BMP only because the exporters convert its bytes to PNG.
    EXPECT_EQ(image_media_type("bmp"), "image/png");
    EXPECT_EQ(image_media_type(""), "image/png");
}

TEST(Base64, Rfc4648Vectors) {
    EXPECT_EQ(base64_encode(""), "");
    // One byte left over gives two padding signs, two bytes give one, and a full group of three
    // gives none.
    EXPECT_EQ(base64_encode("f"), "Zg==");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foo"), "Zm9v");
    EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
    EXPECT_EQ(base64_encode("fooba"), "Zm9vYmE=");
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    // The length is given so that the zero byte counts. The 24 bits split into 63, 63, 56 and 0,
    // which are "/", "/", "4" and "A"; bytes read as signed would spoil this.
    EXPECT_EQ(base64_encode(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(XmlCleanText, RemovesWhatXmlForbids) {
    // The literals are split because b and c are hex digits and would join the escape before them.
    // Control characters and the code points U+FFFE and U+FFFF vanish, tab and both line ends
    // stay, and the invalid byte 0xFF becomes U+FFFD.
    std::string in = std::string("a\x01" "b\x0c" "c\td\ne\rf") + "\xEF\xBF\xBE" + "\xEF\xBF\xBF" + "g\xff" + "ä🐾";
    EXPECT_EQ(xml_clean_text(in), "abc\td\ne\rfg\xEF\xBF\xBD" "ä🐾");
}

TEST(XhtmlAttributeValues, GivesValuelessAttributesAnEmptyValue) {
    EXPECT_EQ(xhtml_attribute_values("<input type=\"checkbox\" checked disabled />"),
              "<input type=\"checkbox\" checked=\"\" disabled=\"\" />");
    EXPECT_EQ(xhtml_attribute_values("<section class=\"footnotes\" data-footnotes>\n</section>"),
              "<section class=\"footnotes\" data-footnotes=\"\">\n</section>");
    // The word "checked" in the text and the escaped tag stay untouched, as only names inside a
    // real tag are given a value.
    EXPECT_EQ(xhtml_attribute_values("<a href=\"#x\" data-footnote-ref>1</a> checked &lt;b x&gt;"),
              "<a href=\"#x\" data-footnote-ref=\"\">1</a> checked &lt;b x&gt;");
    // The closing slash must not be taken for an attribute.
    EXPECT_EQ(xhtml_attribute_values("<br />"), "<br />");
}

// The tree filter: raw HTML is text, highlight tags survive only in pairs.
TEST(MarkdownToHtml, RawHtmlBecomesTextInBothExports) {
    // The folder is a dummy: these notes hold no pictures, so nothing is looked up in it.
    ExportNote note{"T", "", "/nowhere", "/nowhere"};
    std::vector<EpubImage> images;
    std::string body = "<div class=\"x\">\nBlock\n</div>\n\nInline <span>s</span> und <b>fett</b>\n";
    for (const std::string& out : {markdown_to_html(body, note), markdown_to_xhtml(body, note, images)}) {
        EXPECT_TRUE(contains(out, "&lt;div class=&quot;x&quot;&gt;")) << out;
        EXPECT_TRUE(contains(out, "&lt;span&gt;s&lt;/span&gt;")) << out;
        EXPECT_FALSE(contains(out, "<div")) << out;
        EXPECT_FALSE(contains(out, "<span")) << out;
    }
}

TEST(MarkdownToHtml, HighlightsAreMarkedAndCodeIsNot) {
    ExportNote note{"T", "", "/nowhere", "/nowhere"};
    // All three places use the same signs, but only the one in running text may become a
    // highlight. The fence is skipped by the text step already, while the mark set in inline code
    // has to be turned back into its signs.
    std::string out = markdown_to_html("a ==b== c\n\n```\n==nein==\n```\n\n`==ja==`\n", note);
    EXPECT_TRUE(contains(out, "<p>a <mark>b</mark> c</p>")) << out;
    EXPECT_TRUE(contains(out, "<pre><code>==nein==\n</code></pre>")) << out;
    EXPECT_TRUE(contains(out, "<code>==ja==</code>")) << out;
}

TEST(MarkdownToHtml, TypedMarkTagsPairLikeHighlights) {
    ExportNote note{"T", "", "/nowhere", "/nowhere"};
    EXPECT_EQ(markdown_to_html("x <mark>y</mark> z", note), "<p>x <mark>y</mark> z</p>\n");
    // Around a block: both tags are children of the document.
    std::string block = markdown_to_html("<mark>\n\nText\n\n</mark>\n", note);
    // Each tag stands in a block of its own, so they pair around the paragraph and get no p
    // element themselves.
    EXPECT_EQ(block, "<mark>\n<p>Text</p>\n</mark>\n");
}

// A highlight that overlaps other markup used to give <strong><mark>..</strong>..</mark>;
// a lone <mark> line was never closed. Both made chapters that are not XML.
TEST(MarkdownToHtml, UnpairedHighlightsStayText) {
    ExportNote note{"T", "", "/nowhere", "/nowhere"};
    std::vector<EpubImage> images;
    // The highlight opens inside the bold text and closes outside it, so the two ends have
    // different parents and cannot pair. Both go back to the signs that were typed.
    std::string crossed = markdown_to_xhtml("**==fett** markiert==", note, images);
    EXPECT_EQ(crossed, "<p><strong>==fett</strong> markiert==</p>\n");
    // A typed tag falls back to its own escaped text and not to equals signs, so the reader sees
    // what was written.
    std::string lone = markdown_to_xhtml("<mark>\n\nText\n", note, images);
    EXPECT_EQ(lone, "<p>&lt;mark&gt;</p>\n<p>Text</p>\n");
    // There is one tag of each kind, but the closing one comes first, so they do not form a pair.
    std::string stray = markdown_to_xhtml("a </mark> b <mark>c", note, images);
    EXPECT_EQ(stray, "<p>a &lt;/mark&gt; b &lt;mark&gt;c</p>\n");
    // XML allows a single root element, and the second fragment has two paragraphs side by side,
    // so a body is put around each.
    for (const auto& frag : {crossed, lone, stray})
        EXPECT_EQ(xml_error("<body>" + frag + "</body>"), "") << frag;
}

TEST(MarkdownToXhtml, GfmConstructsAreWellFormedXml) {
    ExportNote note{"T", "", "/nowhere", "/nowhere"};
    std::vector<EpubImage> images;
    // One text with many constructs at once, so that a clash between them would show as an XML
    // error. It includes a footnote used twice and characters that XML forbids.
    std::string body =
        "# Titel\n\n- [x] erledigt\n- [ ] offen\n\n| Links | Rechts |\n|:--|--:|\n| a | b |\n\n"
        "~~weg~~ und Fußnote[^1] und nochmal[^1]\n\nSteuer\x01zeichen\x0c und \xEF\xBF\xBE hier\n\n"
        "Zeile  \numbruch\n\n---\n\n> Zitat\n\n![Bild](fehlt.png \"Titel\")\n\n[^1]: Die Fußnote.\n";
    std::string out = markdown_to_xhtml(body, note, images);
    EXPECT_EQ(xml_error("<body xmlns=\"http://www.w3.org/1999/xhtml\">" + out + "</body>"), "") << out;
    EXPECT_TRUE(contains(out, "checked=\"\"")) << out;
    EXPECT_TRUE(contains(out, "data-footnotes=\"\"")) << out;
    // The alignment moves into a style. The search below includes the equals sign and quote, so
    // the style's own "text-align:" does not match it.
    EXPECT_TRUE(contains(out, "style=\"text-align: right\"")) << out;
    EXPECT_FALSE(contains(out, "align=\"")) << out;
    EXPECT_TRUE(contains(out, "<del>weg</del>")) << out;
    EXPECT_TRUE(contains(out, "<br />")) << out;
    EXPECT_FALSE(contains(out, "\x01")) << out;
}

// Builds a vault with usable pictures, files that only look like pictures, and others outside the
// root. Two notes in folders of different depth reach the same pictures by different paths.
class ExportImages : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "Tresor";
        spit(root / "Bilder/a.png", png);
        spit(root / "Bilder/Foto.JPG", jpeg);
        spit(root / "Bilder/Bild 1.png", picture_bytes("png", 90));
        spit(root / "Bilder/skizze.bmp", bmp);
        spit(root / "Bilder/notiz.txt", "kein Bild");
        spit(root / "Bilder/falsch.png", "kein Bild");
        // This and the key file lie beside the root. The shades 90 and 7 give bytes unlike those
        // of a.png, so a mix-up would change the result.
        spit(dir.path() / "geheim.png", picture_bytes("png", 7));
        spit(dir.path() / "id_rsa", "PRIVATE KEY");
        // The link lies inside the vault but its target does not, so comparing the path as written
        // is not enough to refuse it.
        std::filesystem::create_symlink(dir.path() / "geheim.png", root / "Bilder/link.png");
        note_a = ExportNote{"A", "", root / "Notizen", root};
        note_b = ExportNote{"B", "", root / "Projekte/2024", root};
    }
    TempDir dir;
    std::filesystem::path root;
    ExportNote note_a, note_b;
    const std::string png = picture_bytes("png");
    const std::string jpeg = picture_bytes("jpg");
    const std::string bmp = picture_bytes("bmp");
};

TEST_F(ExportImages, EpubListsEachFileOnceWithNumberedNames) {
    std::vector<EpubImage> images;
    std::string ch1 = markdown_to_xhtml("![a](../Bilder/a.png)\n\n![f](../Bilder/Foto.JPG)\n", note_a, images);
    // The same list is passed on from the first chapter. The first picture is a.png again, reached
    // through a deeper folder and "./", so it must reuse the first entry; only the second adds
    // one.
    std::string ch2 = markdown_to_xhtml("![again](../../Bilder/./a.png) ![s](../../Bilder/Bild%201.png)", note_b, images);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].name, "img001.png");
    // The name in the book has a lower case extension, although the file is called Foto.JPG.
    EXPECT_EQ(images[1].name, "img002.jpg");
    EXPECT_EQ(images[1].media_type, "image/jpeg");
    EXPECT_EQ(images[1].bytes, jpeg);
    EXPECT_EQ(images[2].name, "img003.png");
    // The recorded source is the resolved path, with %20 turned into a space.
    EXPECT_EQ(images[2].source, root / "Bilder/Bild 1.png");
    EXPECT_TRUE(contains(ch1, "src=\"../images/img001.png\" alt=\"a\"")) << ch1;
    EXPECT_TRUE(contains(ch1, "src=\"../images/img002.jpg\"")) << ch1;
    EXPECT_TRUE(contains(ch2, "src=\"../images/img001.png\" alt=\"again\"")) << ch2;
    EXPECT_TRUE(contains(ch2, "src=\"../images/img003.png\"")) << ch2;
}

// A picture that could not be embedded kept its target, so a local path of the
// writer's ended up in a file meant to be passed on, and a book referred to
// files it does not hold.
TEST_F(ExportImages, PicturesThatAreNotEmbeddedBecomeTheirAltText) {
    struct Case {
        const char* target;
        bool web;  // stays in the web page
    } cases[] = {
        {"../Bilder/fehlt.png", false},
        {"../Bilder/notiz.txt", false},                     // no picture by name
        {"../Bilder/falsch.png", false},                    // no picture by content
        {"../../geheim.png", false},                        // beside the vault
        {"../../../../../../../../../id_rsa", false},       // climbing out
        {"../Bilder/link.png", false},                      // inside, but a link that leads out
        {"/home/anna/Bilder/urlaub.png", false},            // absolute
        {"C:\\Users\\anna\\urlaub.png", false},
        {"file:///home/anna/urlaub.png", false},
        {"#anker", false},
        {"https://example.org/w.png", true},
        {"HTTP://example.org/w.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The angle brackets let Markdown take targets with backslashes as they are. The emphasis
        // in the alt text shows that only its words are kept, as "Alt Text".
        const std::string body = std::string("Vor ![Alt *Text*](<") + c.target + ">) nach";
        std::vector<EpubImage> images;
        const std::string x = markdown_to_xhtml(body, note_a, images);
        const std::string h = markdown_to_html(body, note_a);
        // A refused picture must not leave an entry behind, or the book would hold a file that no
        // chapter uses.
        EXPECT_TRUE(images.empty());
        // The book also drops the two web pictures, whose addresses only the page may keep.
        EXPECT_EQ(x, "<p>Vor Alt Text nach</p>\n");
        if (c.web)
            EXPECT_TRUE(contains(h, std::string("src=\"") + c.target + "\"")) << h;
        else
            EXPECT_EQ(h, "<p>Vor Alt Text nach</p>\n");
    }
    // The picture exists, but without a root there is no vault to test it against, so it is
    // refused.
    ExportNote rootless{"R", "", root / "Notizen", {}};
    std::vector<EpubImage> images;
    EXPECT_EQ(markdown_to_xhtml("![a](../Bilder/a.png)", rootless, images), "<p>a</p>\n");
    EXPECT_TRUE(images.empty());
}

TEST_F(ExportImages, HtmlEmbedsDataAddressesByContent) {
    std::string out = markdown_to_html(
        "![a](../Bilder/a.png) ![f](../Bilder/Foto.JPG) ![b](../Bilder/skizze.bmp) ![d](data:image/png;base64," +
            base64_encode(png) + ")",
        note_a);
    EXPECT_TRUE(contains(out, "src=\"data:image/png;base64," + base64_encode(png) + "\" alt=\"a\"")) << out;
    EXPECT_TRUE(contains(out, "src=\"data:image/jpeg;base64," + base64_encode(jpeg) + "\"")) << out;
    // A BMP is no PNG: it is converted, not labelled as one.
    EXPECT_TRUE(contains(out, "src=\"data:image/png;base64," + base64_encode(as_png(bmp)) + "\" alt=\"b\"")) << out;
    // A picture typed as a data address ends up with the same bytes as the file it was made from.
    EXPECT_TRUE(contains(out, "src=\"data:image/png;base64," + base64_encode(png) + "\" alt=\"d\"")) << out;
}

TEST_F(ExportImages, BooksHoldPicturesInTheirCoreFormats) {
    std::vector<EpubImage> images;
    std::string x = markdown_to_xhtml("![b](../Bilder/skizze.bmp) ![d](data:image/png;base64," + base64_encode(png) +
                                          ") ![again](data:image/png;base64," + base64_encode(png) + ")",
                                      note_a, images);
    // Three pictures give two entries, since the repeated data address shares the one made for its
    // first use.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].name, "img001.png");
    EXPECT_EQ(images[0].media_type, "image/png");
    // The bytes are converted along with the name, so the entry called .png really holds a PNG.
    EXPECT_EQ(images[0].bytes, as_png(bmp));
    EXPECT_EQ(images[1].name, "img002.png");
    // There is no file behind a data address, so the source is empty and cannot serve to recognise
    // the repeat.
    EXPECT_TRUE(images[1].source.empty());
    EXPECT_EQ(images[1].bytes, png);
    EXPECT_TRUE(contains(x, "src=\"../images/img002.png\" alt=\"again\"")) << x;
}

TEST_F(ExportImages, ResolvesAgainstTheNoteFolder) {
    EXPECT_EQ(resolve_export_image("../Bilder/a.png", note_a), root / "Bilder/a.png");
    EXPECT_EQ(resolve_export_image("../Bilder/Bild%201.png", note_a), root / "Bilder/Bild 1.png");
    // A note directly in the root works too; its folder and the root are then the same.
    EXPECT_EQ(resolve_export_image("Bilder/a.png", ExportNote{"R", "", root, root}), root / "Bilder/a.png");
    // A folder exists at this path but is no picture file. An empty path stands for a target that
    // is not resolved.
    EXPECT_TRUE(resolve_export_image("../Bilder", note_a).empty());
    EXPECT_TRUE(resolve_export_image((root / "Bilder/a.png").string(), note_a).empty());  // absolute: external
}

}  // namespace
}  // namespace qv
