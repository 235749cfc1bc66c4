/*
 * Checks the EPUB writer from its fixed templates up to whole books. The helper tests compare page
 * text, first-heading detection, title order and book ids directly; the EpubBook fixture then
 * writes real files into a temporary folder and reads them back as ZIP entries or raw bytes. The
 * tests pass in the time of writing, so dates and ids can be compared exactly. Some book tests
 * build their expected text with xhtml_page and nav_stylesheet_fix, and so rest on the template
 * tests that pin those helpers down literally.
 */
#include "export/epub.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "export/markdown_html.hpp"
#include "export_test_util.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

using namespace testing_export;

// 2024-05-01 12:34:56.789 UTC
TimePoint fixed_time() {
    // The cast turns milliseconds into whatever tick the clock uses, which differs between
    // standard libraries.
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(1714566896789LL)));
}

// The same instant as fixed_time(), in the nanoseconds that epub_book_id takes. Both must change
// together, or the ids expected in the books no longer match.
std::int64_t fixed_nanos() { return 1714566896789LL * 1000000LL; }

TEST(EpubTemplates, AreByteExact) {
    std::string container(epub_container_xml());
    EXPECT_EQ(container.size(), 252u);
    EXPECT_EQ(container,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
              "  <rootfiles>\n"
              "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
              "  </rootfiles>\n"
              "</container>\n");
    std::string css(epub_style_css());
    EXPECT_EQ(css.size(), 869u);
    // The text also ends in a newline, so 15 newlines mean 15 complete lines.
    EXPECT_EQ(std::count(css.begin(), css.end(), '\n'), 15);
    // rfind with position 0 can only match at the very start, which makes this a prefix test.
    EXPECT_TRUE(css.rfind("body { font-family: serif; line-height: 1.5; margin: 0 5%; }\n", 0) == 0);
    EXPECT_TRUE(contains(css, "\nmark { background: #fff3a0; }\nli input[type=checkbox] { margin-right: 0.4em; }\n"));
    EXPECT_TRUE(css.ends_with("}\n.titlepage p { font-size: 1.2em; color: #555; }\n"));
}

TEST(EpubTemplates, PageAndNavigationFix) {
    std::string page = xhtml_page("A & \"B\"", "de", "<p>x</p>");
    // The title is escaped, but the body goes in as it is: callers must hand over finished XHTML.
    EXPECT_EQ(page,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE html>\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
              "xml:lang=\"de\" lang=\"de\">\n"
              "<head>\n"
              "<meta charset=\"UTF-8\"/>\n"
              "<title>A &amp; &quot;B&quot;</title>\n"
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\"/>\n"
              "</head>\n"
              "<body>\n"
              "<p>x</p>\n"
              "</body>\n"
              "</html>\n");
    // Chapters lie in OEBPS/text and reach the style sheet through "../", while nav.xhtml lies
    // right beside it. The input holds the path twice to show that each occurrence is replaced.
    EXPECT_EQ(nav_stylesheet_fix("a ../style.css b ../style.css"), "a style.css b style.css");
}

// Only the first line that is not blank counts, and it may be indented by spaces or a tab. The
// space after "#" decides: "# " is a heading even without text, while "#" and "#Titel" are not.
TEST(StartsWithH1, Table) {
    struct Case {
        const char* text;
        bool h1;
    } cases[] = {
        {"# Titel\nText", true},   {"\n  \r\n   # Titel", true}, {"#Titel", false},
        {"## Zwei", false},        {"Text\n# Titel", false},     {"", false},
        {"\n\n", false},           {"# ", true},                 {"#", false},
        {"\t# Tab davor\r\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(starts_with_h1(c.text), c.h1) << c.text;
}

TEST(CompareExportTitles, SortsCaseInsensitivelyAndStably) {
    std::vector<ExportNote> notes = {{"Beta", "", {}, {}}, {"alpha", "", {}, {}}, {"Gamma", "", {}, {}},
                                     {"ALPHA", "2", {}, {}}, {"Äpfel", "", {}, {}}};
    // "alpha" and "ALPHA" compare as equal, so only the stable sort keeps them in their input
    // order.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const ExportNote& a, const ExportNote& b) { return compare_export_titles(a, b); });
    std::vector<std::string> titles;
    for (const auto& n : notes) titles.push_back(n.title);
    // Byte order after lower-casing: "ä" (0xC3..) sorts after ASCII letters.
    EXPECT_EQ(titles, (std::vector<std::string>{"alpha", "ALPHA", "Beta", "Gamma", "Äpfel"}));
    // Equal titles must give false: a comparison that said true here would break the strict
    // ordering that std::stable_sort requires.
    EXPECT_FALSE(compare_export_titles("a", "A"));
    EXPECT_TRUE(compare_export_titles("A", "b"));
}

TEST(EpubBookId, FormAndDependence) {
    // The digits 4 and a are fixed in the form; the other hexadecimal digits come from the hash.
    std::regex form("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}");
    std::string a = epub_book_id("Buch", fixed_nanos());
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_EQ(a, epub_book_id("Buch", fixed_nanos()));
    // One nanosecond or one more letter in the title is enough for another id, while equal input
    // gives the same id again.
    EXPECT_NE(a, epub_book_id("Buch", fixed_nanos() + 1));
    EXPECT_NE(a, epub_book_id("Buch2", fixed_nanos()));
    EXPECT_TRUE(std::regex_match(epub_book_id("", 0), form));
    // FNV-1a over the empty title and eight zero bytes, then the fields of the form.
    std::uint64_t h = 0x14650fb0739d0383ULL;
    // XOR with a zero byte changes nothing, so each round is just the multiplication, wrapping
    // modulo 2^64. The empty title adds no rounds of its own.
    for (int i = 0; i < 8; ++i) h = (h ^ 0u) * 0x100000001b3ULL;
    char expect[64];
    // The form needs 30 variable hex digits, 120 bits, but the hash has only 64, so the fields
    // overlap: the top 32 bits, then bits 16 to 31, 0 to 11, 20 to 31, and the low 48 bits. The
    // text is 45 characters long and fits the buffer. The casts make the arguments match %llx
    // whatever type std::uint64_t is.
    std::snprintf(expect, sizeof expect, "urn:uuid:%08llx-%04llx-4%03llx-a%03llx-%012llx",
                  (unsigned long long)(h >> 32), (unsigned long long)((h >> 16) & 0xffff),
                  (unsigned long long)(h & 0xfff), (unsigned long long)((h >> 20) & 0xfff),
                  (unsigned long long)(h & 0xffffffffffffULL));
    EXPECT_EQ(epub_book_id("", 0), expect);
}

// Gives each test a vault folder "Tresor" with two pictures, and a path for the book outside that
// folder. Notes are made in memory only; their folder exists so that relative picture links have a
// place to start from.
class EpubBook : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "Tresor";
        // The upper-case ending of Foto.JPG is deliberate test data: inside the book the picture
        // is expected with a lower-case ".jpg".
        spit(root / "Bilder/a.png", png);
        spit(root / "Bilder/Foto.JPG", jpeg);
        std::filesystem::create_directories(root / "Notizen");
    }
    ExportNote note(std::string title, std::string body) {
        // The third field is the folder of the note, so "../Bilder/a.png" leads from Notizen to
        // Bilder in the vault root, the fourth field.
        return ExportNote{std::move(title), std::move(body), root / "Notizen", root};
    }
    std::vector<std::pair<std::string, std::string>> write(const EpubMeta& meta, const std::vector<ExportNote>& notes,
                                                           TimePoint t = fixed_time()) {
        Status s = write_epub(book, meta, notes, t);
        // EXPECT is needed here because the ASSERT macros return without a value and so do not
        // compile in a function that returns one. error() is only asked for when the write failed.
        EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error());
        return zip_entries(book);
    }
    TempDir dir;
    std::filesystem::path root;
    // This initializer uses dir, and members are initialized in the order of their declaration, so
    // dir has to stay above it.
    std::filesystem::path book = dir.path() / "buch.epub";
    const std::string png = picture_bytes("png");
    const std::string jpeg = picture_bytes("jpg");
};

TEST_F(EpubBook, ZipLayout) {
    write({"Buch", "Ich", "de"}, {note("Eins", "![a](../Bilder/a.png)"), note("Zwei", "![f](../Bilder/Foto.JPG)")});
    std::string raw = slurp(book);
    // "mimetype" first: stored, no extra field, content at byte 38.
    ASSERT_GT(raw.size(), 60u);
    // The fixed part of a ZIP local file header is 30 bytes long. With a name of 8 bytes and no
    // extra field the content starts at 30 + 8 = 38, where readers of the format look for the 20
    // bytes of the media type.
    EXPECT_EQ(u32(raw, 0), 0x04034b50u);
    EXPECT_EQ(u16(raw, 8), 0u);    // method
    EXPECT_EQ(u16(raw, 10), 0u);   // time
    // A DOS date packs years since 1980, month and day as (0 << 9) | (1 << 5) | 1 = 0x21.
    EXPECT_EQ(u16(raw, 12), 0x21u);  // date 1980-01-01
    EXPECT_EQ(u16(raw, 26), 8u);   // name length
    EXPECT_EQ(u16(raw, 28), 0u);   // extra length
    EXPECT_EQ(raw.substr(30, 8), "mimetype");
    EXPECT_EQ(raw.substr(38, 20), "application/epub+zip");

    auto records = central_directory(raw);
    std::vector<std::string> names;
    for (const auto& r : records) {
        names.push_back(r.name);
        // The mimetype entry and the pictures are expected stored (method 0), everything else
        // deflated (method 8).
        bool stored = r.name == "mimetype" || r.name.rfind("OEBPS/images/", 0) == 0;
        EXPECT_EQ(r.method, stored ? 0u : 8u) << r.name;
        // The entries carry the constant date although the book is written with a time in 2024;
        // that time shows up in the package document instead.
        EXPECT_EQ(r.dos_date, 0x21u) << r.name;
        EXPECT_EQ(r.dos_time, 0u) << r.name;
    }
    // Pictures are numbered across the whole book in the order in which the notes use them, not
    // per chapter, and lose their own file names.
    EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/style.css",
                                               "OEBPS/text/title.xhtml", "OEBPS/text/ch001.xhtml",
                                               "OEBPS/text/ch002.xhtml", "OEBPS/images/img001.png",
                                               "OEBPS/images/img002.jpg", "OEBPS/nav.xhtml", "OEBPS/toc.ncx",
                                               "OEBPS/content.opf"}));
    auto entries = zip_entries(book);
    EXPECT_EQ(entry(entries, "OEBPS/images/img001.png"), png);
    EXPECT_EQ(entry(entries, "OEBPS/images/img002.jpg"), jpeg);
    EXPECT_EQ(entry(entries, "META-INF/container.xml"), epub_container_xml());
    EXPECT_EQ(entry(entries, "OEBPS/style.css"), epub_style_css());
}

TEST_F(EpubBook, NavigationAndPackageDocuments) {
    // Title, author and language have spaces around them that must be gone from every document
    // below, and characters that need escaping.
    auto entries = write({" Mein <Buch> ", " Anna & Ben ", " en "},
                         {note("Erste \"Notiz\"", "# Erste\nText ![a](../Bilder/a.png)"), note("Zweite", "Text")});
    // The id is hashed from the trimmed title. Hashing " Mein <Buch> " with its spaces would give
    // another id, and the comparisons with toc.ncx and content.opf would fail.
    const std::string id = epub_book_id("Mein <Buch>", fixed_nanos());
    EXPECT_EQ(entry(entries, "OEBPS/text/title.xhtml"),
              xhtml_page("Mein <Buch>", "en",
                         "<section class=\"titlepage\" epub:type=\"titlepage\"><h1>Mein &lt;Buch&gt;</h1>"
                         "<p>Anna &amp; Ben</p></section>"));
    // The heading "Inhalt" is fixed: it stays German although the language of this book is "en".
    EXPECT_EQ(entry(entries, "OEBPS/nav.xhtml"),
              nav_stylesheet_fix(xhtml_page("Inhalt", "en",
                                            "<nav epub:type=\"toc\" id=\"toc\"><h1>Inhalt</h1><ol>\n"
                                            "<li><a href=\"text/ch001.xhtml\">Erste &quot;Notiz&quot;</a></li>\n"
                                            "<li><a href=\"text/ch002.xhtml\">Zweite</a></li>\n"
                                            "</ol></nav>")));
    // The id here must equal the dc:identifier in content.opf. The title page gets no navPoint, so
    // playOrder 1 is the first chapter.
    EXPECT_EQ(entry(entries, "OEBPS/toc.ncx"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
              "<head><meta name=\"dtb:uid\" content=\"" + id + "\"/></head>\n"
              "<docTitle><text>Mein &lt;Buch&gt;</text></docTitle>\n"
              "<navMap>\n"
              "<navPoint id=\"np1\" playOrder=\"1\"><navLabel><text>Erste &quot;Notiz&quot;</text></navLabel>"
              "<content src=\"text/ch001.xhtml\"/></navPoint>\n"
              "<navPoint id=\"np2\" playOrder=\"2\"><navLabel><text>Zweite</text></navLabel>"
              "<content src=\"text/ch002.xhtml\"/></navPoint>\n"
              "</navMap>\n"
              "</ncx>\n");
    // The modification time drops the fraction: 12:34:56.789 becomes 12:34:56Z. The spine gives
    // the reading order, title page first and then the chapters; nav.xhtml is listed in the
    // manifest only.
    EXPECT_EQ(entry(entries, "OEBPS/content.opf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\" "
              "xml:lang=\"en\">\n"
              "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
              "<dc:identifier id=\"bookid\">" + id + "</dc:identifier>\n"
              "<dc:title>Mein &lt;Buch&gt;</dc:title>\n"
              "<dc:creator>Anna &amp; Ben</dc:creator>\n"
              "<dc:language>en</dc:language>\n"
              "<meta property=\"dcterms:modified\">2024-05-01T12:34:56Z</meta>\n"
              "</metadata>\n"
              "<manifest>\n"
              "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
              "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
              "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n"
              "<item id=\"title\" href=\"text/title.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"c1\" href=\"text/ch001.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"c2\" href=\"text/ch002.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"i1\" href=\"images/img001.png\" media-type=\"image/png\"/>\n"
              "</manifest>\n"
              "<spine toc=\"ncx\">\n"
              "<itemref idref=\"title\"/>\n"
              "<itemref idref=\"c1\"/>\n"
              "<itemref idref=\"c2\"/>\n"
              "</spine>\n"
              "</package>\n");
    // A note that starts with "# " gets no second heading; the other gets its title.
    std::string ch1 = entry(entries, "OEBPS/text/ch001.xhtml");
    // The page title comes from the note's title, the visible heading from its text, and the two
    // may differ. The picture path starts with "../" because chapters lie in OEBPS/text.
    EXPECT_EQ(ch1, xhtml_page("Erste \"Notiz\"", "en",
                              "<h1 id=\"erste\">Erste</h1>\n<p>Text <img src=\"../images/img001.png\" alt=\"a\" /></p>\n"));
    EXPECT_TRUE(contains(entry(entries, "OEBPS/text/ch002.xhtml"), "<body>\n<h1>Zweite</h1>\n<p>Text</p>\n\n</body>"));
}

TEST_F(EpubBook, DefaultsForEmptyMetadata) {
    // A title of spaces counts as empty. The notes are out of alphabetical order on purpose: N
    // must stay chapter 1, as write_epub keeps the order it is given. Neither "## Zwei" nor
    // "#Hashtag" is a first-level heading, so both chapters get their title as one.
    auto entries = write({"  ", "", ""}, {note("N", "## Zwei\n"), note("M", "#Hashtag\n")});
    std::string title = entry(entries, "OEBPS/text/title.xhtml");
    EXPECT_TRUE(contains(title, "<title>Ohne Titel</title>")) << title;
    // The section closes right after the heading: without an author the title page has no author
    // line, while the package document still names "Unbekannt" as creator.
    EXPECT_TRUE(contains(title, "<h1>Ohne Titel</h1></section>")) << title;
    EXPECT_TRUE(contains(title, "xml:lang=\"de\" lang=\"de\"")) << title;
    EXPECT_TRUE(contains(entry(entries, "OEBPS/toc.ncx"), "<docTitle><text>Ohne Titel</text></docTitle>"));
    std::string opf = entry(entries, "OEBPS/content.opf");
    EXPECT_TRUE(contains(opf, "<dc:title>Ohne Titel</dc:title>")) << opf;
    EXPECT_TRUE(contains(opf, "<dc:creator>Unbekannt</dc:creator>")) << opf;
    EXPECT_TRUE(contains(opf, "<dc:language>de</dc:language>")) << opf;
    EXPECT_TRUE(contains(opf, "xml:lang=\"de\">")) << opf;
    EXPECT_TRUE(contains(entry(entries, "OEBPS/text/ch001.xhtml"), "<h1>N</h1>\n<h2 id=\"zwei\">Zwei</h2>"));
    EXPECT_TRUE(contains(entry(entries, "OEBPS/text/ch002.xhtml"), "<h1>M</h1>\n<p>#Hashtag</p>"));
}

TEST_F(EpubBook, ChaptersFollowTheSortedTitles) {
    std::vector<ExportNote> notes = {note("Beta", "b"), note("alpha", "a"), note("Gamma", "g")};
    std::stable_sort(notes.begin(), notes.end(),
                     [](const ExportNote& a, const ExportNote& b) { return compare_export_titles(a, b); });
    auto entries = write({"B", "", ""}, notes);
    EXPECT_TRUE(contains(entry(entries, "OEBPS/text/ch001.xhtml"), "<h1>alpha</h1>"));
    EXPECT_TRUE(contains(entry(entries, "OEBPS/text/ch002.xhtml"), "<h1>Beta</h1>"));
    EXPECT_TRUE(contains(entry(entries, "OEBPS/text/ch003.xhtml"), "<h1>Gamma</h1>"));
}

// A book of no notes had an empty table of contents, which epubcheck rejects.
TEST_F(EpubBook, EmptyNoteListIsRefused) {
    // The old content must survive, which shows that the refusal comes before the target is
    // replaced.
    spit(book, "alt");
    Status s = write_epub(book, {"Leer", "", ""}, {}, fixed_time());
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), kNoNotesToExport);
    EXPECT_EQ(slurp(book), "alt");
}

TEST_F(EpubBook, EachExportHasItsOwnIdentifierAndDate) {
    auto first = write({"B", "", ""}, {note("N", "x")});
    std::string opf1 = entry(first, "OEBPS/content.opf");
    // Only the time differs between the two books. 61 seconds move both minute and second:
    // 12:34:56 becomes 12:35:57.
    auto second = write({"B", "", ""}, {note("N", "x")}, fixed_time() + std::chrono::seconds(61));
    std::string opf2 = entry(second, "OEBPS/content.opf");
    std::smatch m1, m2;
    std::regex id("<dc:identifier id=\"bookid\">(urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12})<");
    ASSERT_TRUE(std::regex_search(opf1, m1, id));
    ASSERT_TRUE(std::regex_search(opf2, m2, id));
    EXPECT_NE(m1[1].str(), m2[1].str());
    EXPECT_TRUE(contains(opf2, "2024-05-01T12:35:57Z"));
    // Group 1 is the bare id without its tag; the navigation document must carry the id of the
    // same export.
    EXPECT_TRUE(contains(entry(second, "OEBPS/toc.ncx"), m2[1].str()));
}

// A typed language such as de" used to go into every page and the package
// document as it was, breaking all of them.
TEST_F(EpubBook, LanguageIsEscaped) {
    // Unescaped, the quote would end the lang attribute and x would become an attribute of its
    // own.
    auto entries = write({"T", "", "de\" x=\"<&"}, {note("N", "Text")});
    for (const auto& [name, data] : entries) {
        if (name.ends_with(".xhtml") || name.ends_with(".opf") || name.ends_with(".ncx")) {
            EXPECT_EQ(xml_error(data), "") << name;
        }
    }
    EXPECT_TRUE(contains(entry(entries, "OEBPS/content.opf"), "<dc:language>de&quot; x=&quot;&lt;&amp;</dc:language>"));
    EXPECT_TRUE(contains(entry(entries, "OEBPS/text/ch001.xhtml"), "lang=\"de&quot; x=&quot;&lt;&amp;\">"));
}

TEST_F(EpubBook, EveryDocumentOfARichBookIsWellFormed) {
    spit(root / "Bilder/Bild 1.png", "P1");
    // Each note holds something that breaks XML if copied through: unclosed tags, &nbsp; (XML
    // itself knows only five named entities), &#1;, marks that overlap bold text, control
    // characters, U+FFFE and a byte that is not UTF-8. When editing the strings, mind that \x
    // takes in every hex digit after it, so a letter from a to f must not follow directly.
    std::vector<ExportNote> notes = {
        note("Tabellen & <Listen>", "# Tabellen\n\n| a | b |\n|:-:|--:|\n| 1 | **2** |\n\n- [x] fertig\n- [ ] offen\n"),
        note("Fußnoten", "Text[^a] und[^a] mehr[^b].\n\n[^a]: Erste.\n[^b]: Zweite mit `code`.\n"),
        note("Roh", "<div>\n<p>roh</p>\n</div>\n\n<mark>\n\n<br> <img src=x> &nbsp; &copy; &#1;\n"),
        note("Marken", "**==fett** markiert==\n\n==a== und ==b==\n\n<mark>x</mark> </mark>\n"),
        note("Steuer\x01zeichen\x0c", "Text\x01mit\x0c \xEF\xBF\xBE Zeichen \xff\n\n```\ncode \x01 < & >\n```\n"),
        note("Bilder", "![a](../Bilder/Bild%201.png \"Titel\") ![w](https://example.org/x.png)\n\n"
                       "[Link](../Andere%20Notiz.md) <https://example.org> ~~weg~~\n\n---\n\n> Zitat\n>\n> > tiefer\n"),
        note("Leer", ""),
    };
    auto entries = write({"Alles \x01 <Test>", "A \"B\"", ""}, notes);
    int checked = 0;
    for (const auto& [name, data] : entries) {
        if (name.ends_with(".xhtml") || name.ends_with(".opf") || name.ends_with(".ncx") || name.ends_with(".xml")) {
            EXPECT_EQ(xml_error(data), "") << name << "\n" << data;
            ++checked;
        }
    }
    // Title page, 7 chapters and nav.xhtml make 9 pages; content.opf, toc.ncx and container.xml
    // make 12. A further note raises the number by one.
    EXPECT_EQ(checked, 12);
}

TEST_F(EpubBook, FailureLeavesNoFile) {
    // The parent folder does not exist, and the writer must fail rather than create it.
    Status s = write_epub(dir.path() / "fehlt/buch.epub", {"B", "", ""}, {note("N", "x")}, fixed_time());
    ASSERT_FALSE(s.ok());
    EXPECT_FALSE(s.error().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fehlt"));

    // Here the target path is itself a folder, which must neither be replaced nor removed.
    std::filesystem::create_directories(dir.path() / "ordner.epub");
    s = write_epub(dir.path() / "ordner.epub", {"B", "", ""}, {note("N", "x")}, fixed_time());
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "ordner.epub"));
}

TEST_F(EpubBook, ReplacesAnExistingFile) {
    spit(book, "alt");
    write({"B", "", ""}, {note("N", "x")});
    // A local header at the very start shows that "alt" was replaced, not appended to.
    EXPECT_EQ(slurp(book).substr(30, 8), "mimetype");
}

}  // namespace
}  // namespace qv
