// Hostile notes through both exports: no script, no local path and no outside
// reference reaches the written files, and what the notes say stays readable.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>

#include "export/epub.hpp"
#include "export/html_export.hpp"
#include "export_test_util.hpp"
#include "hostile_notes.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

using namespace testing_export;

// An address as a browser reads it, written here apart from the exporters' own rules.
std::string normalised(const std::string& value) {
    // Bytes up to 0x20 are dropped and ASCII letters lowered, so "Java\tScript:x" becomes
    // "javascript:x". Reading the bytes as unsigned keeps UTF-8 bytes, which are above 0x20, in
    // the result.
    std::string out;
    for (unsigned char c : value)
        if (c > 0x20) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

enum class Kind { Book, Page };

// What in a document could run a script or reach outside it.
void find_problems(xmlNode* node, Kind kind, std::vector<std::string>& out) {
    // Walks the siblings and recurses into each element's children, adding one line per finding.
    // Text and comments are skipped, so a script shown as escaped text is no finding, while a real
    // script element is.
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const std::string name = reinterpret_cast<const char*>(n->name);
        for (const char* bad : {"script", "iframe", "object", "embed", "svg", "a-x", "form", "base", "meta-refresh"})
            if (name == bad) out.push_back("element " + name);
        for (xmlAttr* a = n->properties; a; a = a->next) {
            const std::string attr = reinterpret_cast<const char*>(a->name);
            // libxml2 returns a new string with the character references resolved, so
            // "&#106;avascript:" is compared as "javascript:". It has to be released with xmlFree
            // once copied.
            xmlChar* raw = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
            const std::string value = normalised(raw ? reinterpret_cast<const char*>(raw) : "");
            xmlFree(raw);
            if (attr.rfind("on", 0) == 0) out.push_back("handler " + attr);
            if (attr != "href" && attr != "src") continue;
            for (const char* scheme : {"javascript:", "vbscript:", "file:"})
                if (value.rfind(scheme, 0) == 0) out.push_back(attr + "=" + value);
            // A data address passes only as a picture source in the page. The same address in a
            // link, or anywhere in a book, is reported, cut to 40 characters to keep the failure
            // message short.
            if (value.rfind("data:", 0) == 0 && (attr != "src" || kind == Kind::Book || value.rfind("data:image/", 0) != 0))
                out.push_back(attr + "=" + value.substr(0, 40));
            if (attr == "src") {
                // This is a list of what is allowed, so an unforeseen scheme or a plain relative
                // path is reported without being named here.
                const bool allowed = kind == Kind::Book ? value.rfind("../images/", 0) == 0
                                                        : value.rfind("data:image/", 0) == 0 || value.rfind("https://", 0) == 0;
                if (!allowed) out.push_back("src=" + value);
            }
            // The value is already in lower case, so "C:\Users" is caught by "c:".
            if (attr == "href" && (value.rfind("/", 0) == 0 || value.rfind("c:", 0) == 0))
                out.push_back("href=" + value);
            // A book refers to its own files only; the web page keeps relative links as typed.
            if (attr == "href" && kind == Kind::Book && contains(value, ".md")) out.push_back("href=" + value);
            // The needles must be lower case, since they are compared with the normalised value.
            // Only href and src get this far; a name such as "Geheim" may well appear in the
            // visible text.
            for (const char* leak : {"geheim", "/etc/passwd", "/home/anna", "users", "fehlt.png", "falsch.png"})
                if (contains(value, leak)) out.push_back("leak " + attr + "=" + value);
        }
        find_problems(n->children, kind, out);
    }
}

// A book chapter goes through the strict XML parser and the page through the forgiving HTML one,
// as their readers would treat them. An empty list means nothing was found.
std::vector<std::string> problems(const std::string& doc, Kind kind) {
    xmlDocPtr d = kind == Kind::Book
                      ? xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "ch.xhtml", nullptr, XML_PARSE_NONET)
                      : htmlReadMemory(doc.data(), static_cast<int>(doc.size()), "page.html", "UTF-8",
                                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    std::vector<std::string> out;
    // A document that cannot be parsed must not look like one without findings.
    if (!d) return {"not parsed"};
    find_problems(xmlDocGetRootElement(d), kind, out);
    xmlFreeDoc(d);
    return out;
}

// Both exports are written once for the whole suite and kept in static pointers, which the tests
// only read. A chapter or section is found through its note's position in the list, so the order
// of the notes is what ties the title, the chapter number and the place on the page together.
class HostileNotes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        notes = new std::vector<ExportNote>(hostile::make_vault(dir->path()));
        const auto book_path = dir->path() / "boese.epub";
        const auto page_path = dir->path() / "boese.html";
        // A failed assertion leaves this function at once, with book and page still null; the
        // teardown can delete null pointers.
        ASSERT_TRUE(write_epub(book_path, {"Böse", "", "de"}, *notes).ok());
        ASSERT_TRUE(write_html_export(page_path, "Böse", *notes).ok());
        book = new std::vector<std::pair<std::string, std::string>>(zip_entries(book_path));
        page = new std::string(slurp(page_path));
    }
    static void TearDownTestSuite() {
        delete book;
        delete page;
        delete notes;
        delete dir;
    }
    // An unknown title gives the list's size, one past the last note, so chapter then asks for a
    // file beyond the last note's and gets the missing entry text.
    static std::size_t index_of(const std::string& title) {
        for (std::size_t i = 0; i < notes->size(); ++i)
            if ((*notes)[i].title == title) return i;
        return notes->size();
    }
    // Chapters are numbered from 1 with three digits, so the first note, at index 0, is
    // ch001.xhtml.
    static std::string chapter(const std::string& title) {
        char name[40];
        std::snprintf(name, sizeof name, "OEBPS/text/ch%03zu.xhtml", index_of(title) + 1);
        return entry(*book, name);
    }
    // The note's part of the page: between the rules that follow each note.
    static std::string section(const std::string& title) {
        // The 7 and 6 are the lengths of the two markers searched for, so each search starts just
        // behind the last one. For the third note two rules are skipped. This holds as long as no
        // note produces the line "<hr/>" itself.
        std::size_t at = page->find("<body>\n") + 7;
        for (std::size_t i = 0; i < index_of(title); ++i) at = page->find("<hr/>\n", at) + 6;
        return page->substr(at, page->find("<hr/>\n", at) - at);
    }
    static TempDir* dir;
    static std::vector<ExportNote>* notes;
    static std::vector<std::pair<std::string, std::string>>* book;
    static std::string* page;
};

TempDir* HostileNotes::dir = nullptr;
std::vector<ExportNote>* HostileNotes::notes = nullptr;
std::vector<std::pair<std::string, std::string>>* HostileNotes::book = nullptr;
std::string* HostileNotes::page = nullptr;

TEST_F(HostileNotes, NothingRunsOrReachesOutInEitherExport) {
    for (const auto& c : hostile::cases()) {
        SCOPED_TRACE(c.name);
        const std::string ch = chapter(c.name);
        const std::string sec = section(c.name);
        EXPECT_EQ(xml_error(ch), "") << ch;
        EXPECT_EQ(problems(ch, Kind::Book), std::vector<std::string>{}) << ch;
        // The section is only a fragment, so it gets a document around it. Checking it alone ties
        // a finding to its note.
        EXPECT_EQ(problems("<!DOCTYPE html><html><body>" + sec + "</body></html>", Kind::Page),
                  std::vector<std::string>{})
            << sec;
        for (const std::string& text : c.shown) {
            EXPECT_TRUE(contains(ch, text)) << text << "\n" << ch;
            EXPECT_TRUE(contains(sec, text)) << text << "\n" << sec;
        }
    }
    // The whole page is parsed once more, which also covers its head and the way the sections
    // combine.
    EXPECT_EQ(problems(*page, Kind::Page), std::vector<std::string>{});
}

TEST_F(HostileNotes, BookPicturesAreInItsCoreFormats) {
    std::vector<std::string> pictures;
    // 13 is the length of "OEBPS/images/", leaving the bare file name.
    for (const auto& [name, data] : *book)
        if (name.rfind("OEBPS/images/", 0) == 0) pictures.push_back(name.substr(13));
    // a.png (inside the link), the BMP, WebP and TGA as PNG, and the one self-contained SVG.
    EXPECT_EQ(pictures, (std::vector<std::string>{"img001.png", "img002.png", "img003.png", "img004.png", "img005.svg"}));
    const std::string opf = entry(*book, "OEBPS/content.opf");
    // The manifest must agree with the files: four PNG and one SVG, although two of those PNG
    // files began as BMP and TGA and one as WebP.
    EXPECT_EQ(count(opf, "media-type=\"image/png\""), 4u) << opf;
    EXPECT_EQ(count(opf, "media-type=\"image/svg+xml\""), 1u) << opf;
    // A PNG file begins with one non-text byte followed by the letters PNG, so the content is
    // checked and not just the extension.
    for (const auto& [name, data] : *book)
        if (name.ends_with(".png")) EXPECT_EQ(data.substr(1, 3), "PNG") << name;
    EXPECT_FALSE(contains(chapter("Webbild"), "<img")) << "no outside resources in a book";
    EXPECT_TRUE(contains(section("Webbild"), "src=\"https://example.org/bild.png\""));
    const std::string formats = section("Formate");
    EXPECT_EQ(count(formats, "src=\"data:image/png;base64,"), 2u) << formats;  // BMP and TGA converted
    // The page keeps the WebP as it is, unlike the book, where it had to become a PNG.
    EXPECT_EQ(count(formats, "src=\"data:image/webp;base64,"), 1u) << formats;
    EXPECT_EQ(count(section("SVG"), "src=\"data:image/svg+xml;base64,"), 1u);
}

TEST_F(HostileNotes, LinksBetweenChaptersLeadToTheirFiles) {
    const std::string links = chapter("Verweise");
    char target[40];
    std::snprintf(target, sizeof target, "ch%03zu.xhtml", index_of("Zweite Notiz") + 1);
    const std::string file = target;
    // One link names the fragment by its id and the other by the heading's text with %20 in it;
    // both must end at the same id.
    EXPECT_EQ(count(links, "href=\"" + file + "#zweiter-abschnitt\""), 2u) << links;
    // The quote right after the file name means that no fragment follows.
    EXPECT_EQ(count(links, "href=\"" + file + "\""), 1u) << links;  // an unknown fragment is left out
    EXPECT_TRUE(contains(links, "<a href=\"#oben\">Eigen</a>")) << links;
    EXPECT_TRUE(contains(links, "<a href=\"https://example.org/\">Web</a>")) << links;
    // The five are the two with a fragment, the one without, the link within the note and the web
    // address. The other four of the nine typed links keep only their text.
    EXPECT_EQ(count(links, "<a "), 5u) << links;  // Fremd, PDF, Absolut and Anker are text
    const std::string second = chapter("Zweite Notiz");
    // The second heading of the same text gets "-1" added. The heading "fn 1" gets "h-" in front,
    // since "fn-1" has the form of a footnote's id.
    for (const char* id : {"id=\"zweite-notiz\"", "id=\"zweiter-abschnitt\"", "id=\"zweiter-abschnitt-1\"", "id=\"h-fn-1\""})
        EXPECT_TRUE(contains(second, id)) << id << "\n" << second;
}

TEST_F(HostileNotes, CodeKeepsWhatWasTypedAndTheRendererSpeaksGerman) {
    for (const std::string& out : {chapter("Code"), section("Code")}) {
        EXPECT_TRUE(contains(out, "<code>if a==b==c</code> und <mark>hell</mark>")) << out;
        // The three blocks are a tilde fence, a backtick fence and an indented block. The equals
        // signs must survive in each, while ==hell== in the same note still becomes a highlight.
        EXPECT_TRUE(contains(out, "<pre><code>x==y==z\n</code></pre>")) << out;
        EXPECT_TRUE(contains(out, "<pre><code>p==q==r\n</code></pre>")) << out;
        EXPECT_TRUE(contains(out, "<pre><code>i==j==k\n</code></pre>")) << out;
        EXPECT_TRUE(contains(out, "title=\"a==b==c\"")) << out;
        EXPECT_TRUE(contains(out, "href=\"https://example.org/?a==b==c\"")) << out;
        EXPECT_TRUE(contains(out, "Überschrift</h1>")) << out;
        EXPECT_FALSE(contains(out, "x-qv-mark")) << out;
    }
    for (const std::string& out : {chapter("Zweite Notiz"), section("Zweite Notiz")}) {
        EXPECT_TRUE(contains(out, "aria-label=\"Zurück zum Text\"")) << out;
        EXPECT_FALSE(contains(out, "Back to")) << out;
    }
}

}  // namespace
}  // namespace qv
