/*
 * Builds an EPUB book in memory and puts it in place of the target in one last step. The
 * write_epub that takes a time drives it: it cleans the metadata, converts each note to a chapter
 * page and hands every document to EpubArchive, which remembers the first error so that single add
 * calls need no check. The conversion has to come before the package document, because it fills
 * the lists of chapters and images that the package names. The book id is made once and shared by
 * the NCX and the package.
 */
#include "export/epub.hpp"

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <list>
#include <memory>

#include "export/markdown_html.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// The full-path value must equal the entry name under which write_epub adds the package document,
// as this is how a reader finds it.
constexpr std::string_view kContainerXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// The titlepage rules match the class that write_epub puts on the title section; rename both
// together.
constexpr std::string_view kStyleCss =
    "body { font-family: serif; line-height: 1.5; margin: 0 5%; }\n"
    "h1, h2, h3 { font-family: sans-serif; line-height: 1.25; }\n"
    "h1 { font-size: 1.7em; margin-top: 1.2em; }\n"
    "img { max-width: 100%; height: auto; display: block; margin: 1em auto; }\n"
    "table { border-collapse: collapse; margin: 1em 0; width: 100%; }\n"
    "th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; }\n"
    "th { background: #eee; }\n"
    "blockquote { border-left: 3px solid #d55; margin-left: 0; padding-left: 1em; color: #555; font-style: italic; }\n"
    "code { font-family: monospace; background: #f2f2f2; padding: 0 0.2em; }\n"
    "pre { background: #f2f2f2; padding: 0.6em; white-space: pre-wrap; }\n"
    "mark { background: #fff3a0; }\n"
    "li input[type=checkbox] { margin-right: 0.4em; }\n"
    ".titlepage { text-align: center; margin-top: 30%; }\n"
    ".titlepage h1 { font-size: 2.2em; }\n"
    ".titlepage p { font-size: 1.2em; color: #555; }\n";

std::string epub_io_error_text(const std::string& message) { return message; }

// Two sources of error text: the first overload serves the time when no archive exists yet, the
// second an open archive.
std::string epub_zip_error_text(zip_error_t* err) { return zip_error_strerror(err); }
std::string epub_zip_error_text(zip_t* za) { return zip_strerror(za); }

// Gives the form that dcterms:modified asks for, whole seconds with a closing Z, such as
// 2026-11-10T09:12:00Z. That is 20 characters plus the terminator, well within the buffer.
std::string utc_text(TimePoint t) {
    std::time_t secs = Clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// A signed 64-bit count of nanoseconds reaches about 292 years to either side of 1970. The limits
// are converted to the clock's own unit before comparing, so the check itself does not multiply a
// large value and overflow.
std::int64_t unix_nanos(TimePoint t) {
    using namespace std::chrono;
    auto d = t.time_since_epoch();
    // Zero when the count does not fit into 64 bits.
    if (d > duration_cast<Clock::duration>(nanoseconds::max()) ||
        d < duration_cast<Clock::duration>(nanoseconds::min()))
        return 0;
    return duration_cast<nanoseconds>(d).count();
}

// An archive built in memory; its bytes are written with the safe write at the end.
class EpubArchive {
public:
    EpubArchive() {
        zip_error_t err;
        zip_error_init(&err);
        src_ = zip_source_buffer_create(nullptr, 0, 0, &err);
        if (!src_) {
            error_ = epub_zip_error_text(&err);
        } else {
            zip_source_keep(src_);  // stays ours after zip_close, to read the bytes back
            za_ = zip_open_from_source(src_, ZIP_TRUNCATE, &err);
            if (!za_) error_ = epub_zip_error_text(&err);
        }
        zip_error_fini(&err);
    }
    // After a successful finish za_ is null and only the kept source is released. Before that,
    // zip_discard drops the archive unwritten. contents_ is destroyed after this body, so the
    // entry data outlives the archive.
    ~EpubArchive() {
        if (za_) zip_discard(za_);
        if (src_) zip_source_free(src_);
    }
    EpubArchive(const EpubArchive&) = delete;
    EpubArchive& operator=(const EpubArchive&) = delete;

    const std::string& error() const { return error_; }

    // Once an error is recorded, each further call returns false without touching the archive.
    // Names must be unique, since libzip refuses a second entry of the same name here. Must not be
    // called after finish, which gives up the archive.
    bool add(const std::string& name, std::string content, bool stored) {
        if (!error_.empty()) return false;
        // libzip keeps only a pointer to this data, as the last argument below is 0. A list never
        // moves its elements when it grows; in a vector, short strings would change address and
        // leave earlier entries pointing at freed memory.
        contents_.push_back(std::move(content));
        const std::string& data = contents_.back();
        zip_source_t* s = zip_source_buffer(za_, data.data(), data.size(), 0);
        if (!s) return fail();
        zip_int64_t idx = zip_file_add(za_, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes over the source only on success, so after a failure it has to be
        // freed here.
        if (idx < 0) {
            zip_source_free(s);
            return fail();
        }
        auto i = static_cast<zip_uint64_t>(idx);
        // A failure from here on leaves the entry in the archive, but the recorded error makes
        // finish refuse the whole book.
        if (zip_set_file_compression(za_, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0) return fail();
        // 1980-01-01 00:00:00 in MS-DOS form.
        if (zip_file_set_dostime(za_, i, 0, 0x0021, 0) != 0) return fail();
        return true;
    }

    // Finishes the archive and gives its bytes.
    Result<std::string> finish() {
        if (!error_.empty()) return Error{error_};
        // This is where the entries are read and compressed into src_, so errors in their data may
        // show up only now. On failure the archive stays open and the destructor discards it.
        if (zip_close(za_) != 0) {
            fail();
            return Error{error_};
        }
        // A successful zip_close has freed the archive; keeping the pointer would make the
        // destructor discard it a second time.
        za_ = nullptr;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(src_, &st) != 0 || zip_source_open(src_) != 0) return zip_source_failure();
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        zip_int64_t got = zip_source_read(src_, bytes.data(), st.size);
        zip_source_close(src_);
        // The buffer was sized from the stat call, so anything other than exactly that many bytes
        // counts as a failure and no shortened book is returned.
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return zip_source_failure();
        return bytes;
    }

private:
    // Keeps the first error, which is the cause; later ones would only be consequences. Returns
    // false so that add can pass it straight on.
    bool fail() {
        if (error_.empty()) error_ = epub_zip_error_text(za_);
        return false;
    }
    Error zip_source_failure() {
        error_ = epub_zip_error_text(zip_source_error(src_));
        return Error{error_};
    }

    zip_source_t* src_ = nullptr;
    zip_t* za_ = nullptr;
    std::list<std::string> contents_;  // entry data must live until the archive is closed
    std::string error_;
};

// The book id and file names go in unescaped, so they must not contain XML special characters;
// titles are escaped. Ids and playOrder count from 1, so the first chapter becomes np1. The title
// page gets no entry.
std::string ncx_document(const std::string& book_id, const std::string& title,
                         const std::vector<EpubChapter>& chapters) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n";
    s += "<head><meta name=\"dtb:uid\" content=\"" + book_id + "\"/></head>\n";
    s += "<docTitle><text>" + html_escape(title) + "</text></docTitle>\n";
    s += "<navMap>\n";
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        std::string n = std::to_string(i + 1);
        s += "<navPoint id=\"np" + n + "\" playOrder=\"" + n + "\"><navLabel><text>" +
             html_escape(chapters[i].title) + "</text></navLabel><content src=\"text/" + chapters[i].file +
             "\"/></navPoint>\n";
    }
    s += "</navMap>\n</ncx>\n";
    return s;
}

// Manifest and spine are tied together by ids: chapter index 0 is listed as c1 and referred to as
// c1, so both loops must number alike. The spine's order is the reading order, with the title page
// first. An empty author becomes Unbekannt here, while the title page simply leaves the line out.
std::string package_document(const std::string& book_id, const std::string& title, const std::string& author,
                             const std::string& language, const std::string& modified,
                             const std::vector<EpubChapter>& chapters, const std::vector<EpubImage>& images) {
    const std::string lang = html_escape(language);
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\" xml:lang=\"" +
        lang + "\">\n";
    s += "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    s += "<dc:identifier id=\"bookid\">" + book_id + "</dc:identifier>\n";
    s += "<dc:title>" + html_escape(title) + "</dc:title>\n";
    s += "<dc:creator>" + (author.empty() ? std::string("Unbekannt") : html_escape(author)) + "</dc:creator>\n";
    s += "<dc:language>" + lang + "</dc:language>\n";
    s += "<meta property=\"dcterms:modified\">" + modified + "</meta>\n";
    s += "</metadata>\n<manifest>\n";
    s += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
    s += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
    s += "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
    s += "<item id=\"title\" href=\"text/title.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    for (std::size_t i = 0; i < chapters.size(); ++i)
        s += "<item id=\"c" + std::to_string(i + 1) + "\" href=\"text/" + chapters[i].file +
             "\" media-type=\"application/xhtml+xml\"/>\n";
    for (std::size_t i = 0; i < images.size(); ++i)
        s += "<item id=\"i" + std::to_string(i + 1) + "\" href=\"images/" + images[i].name + "\" media-type=\"" +
             images[i].media_type + "\"/>\n";
    s += "</manifest>\n<spine toc=\"ncx\">\n<itemref idref=\"title\"/>\n";
    for (std::size_t i = 0; i < chapters.size(); ++i) s += "<itemref idref=\"c" + std::to_string(i + 1) + "\"/>\n";
    s += "</spine>\n</package>\n";
    return s;
}

}  // namespace

// Lower-casing puts "apfel" before "Zebra", although the byte for Z is smaller than the one for a.
// An umlaut still sorts after the plain letters, so "Äpfel" follows "Zebra" because its first
// UTF-8 byte is larger.
bool compare_export_titles(std::string_view a, std::string_view b) { return to_lower(a) < to_lower(b); }

bool compare_export_titles(const ExportNote& a, const ExportNote& b) {
    return compare_export_titles(a.title, b.title);
}

// Only the first line with content decides: a blank line followed by "# Titel" gives true, "Text"
// followed by "# Titel" gives false, and so does "## Titel". Empty or wholly blank text gives
// false.
bool starts_with_h1(std::string_view markdown) {
    std::size_t start = 0;
    // The limit is inclusive because start equals the size after a final line break; the last
    // round then sees an empty line and leaves the loop.
    while (start <= markdown.size()) {
        std::size_t nl = markdown.find('\n', start);
        std::string_view line =
            markdown.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!is_blank(line)) {
            std::string_view t = trim_start(line);
            return t.size() >= 2 && starts_with(t, "# ");
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return false;
}

// The body is inserted as it is and must already be well-formed XHTML. The style sheet link goes
// one folder up, which fits pages in OEBPS/text; a page beside the style sheet needs
// nav_stylesheet_fix.
std::string xhtml_page(std::string_view title, std::string_view language, std::string_view body) {
    const std::string lang = html_escape(language);
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
        lang + "\" lang=\"" + lang + "\">\n";
    s += "<head>\n<meta charset=\"UTF-8\"/>\n<title>" + html_escape(title) + "</title>\n";
    s += "<link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\"/>\n</head>\n<body>\n";
    s.append(body);
    s += "\n</body>\n</html>\n";
    return s;
}

std::string nav_stylesheet_fix(std::string_view page) {
    std::string out;
    std::size_t pos = 0;
    constexpr std::string_view from = "../style.css";
    while (true) {
        std::size_t hit = page.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(page.substr(pos, hit - pos));
        out.append("style.css");
        pos = hit + from.size();
    }
    out.append(page.substr(pos));
    return out;
}

std::string_view epub_container_xml() { return kContainerXml; }
std::string_view epub_style_css() { return kStyleCss; }

// Mixes the title bytes and then the eight time bytes, lowest first, into a 64-bit value; unsigned
// overflow wraps, as intended by the standard. The same title and time give the same id. The UUID
// groups overlap parts of that value, with 4 and a fixed in the version and variant places:
// 0123456789abcdef gives urn:uuid:01234567-89ab-4def-a89a-456789abcdef.
std::string epub_book_id(std::string_view title, std::int64_t nanos) {
    std::uint64_t h = 0x14650fb0739d0383ULL;
    auto step = [&h](unsigned char b) { h = (h ^ b) * 0x100000001b3ULL; };
    for (char c : title) step(static_cast<unsigned char>(c));
    auto u = static_cast<std::uint64_t>(nanos);
    for (int i = 0; i < 8; ++i) step(static_cast<unsigned char>(u >> (8 * i)));
    char buf[64];
    std::snprintf(buf, sizeof buf, "urn:uuid:%08llx-%04llx-4%03llx-a%03llx-%012llx",
                  static_cast<unsigned long long>(h >> 32), static_cast<unsigned long long>((h >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(h & 0xFFF), static_cast<unsigned long long>((h >> 20) & 0xFFF),
                  static_cast<unsigned long long>(h & 0xFFFFFFFFFFFFULL));
    return buf;
}

Status write_epub(const fs::path& target, const EpubMeta& meta, const std::vector<ExportNote>& notes,
                  ExportProgress* progress) {
    return write_epub(target, meta, notes, Clock::now(), progress);
}

Status write_epub(const fs::path& target, const EpubMeta& meta, const std::vector<ExportNote>& notes,
                  TimePoint now, ExportProgress* progress) {
    // A book without chapters has an empty table of contents, which readers reject.
    if (notes.empty()) return Error{std::string(kNoNotesToExport)};
    const auto cancelled = [progress] { return progress && progress->cancelled(); };
    EpubArchive zip;
    if (!zip.error().empty()) return Error{zip.error()};

    // Every text that comes from the notes or the dialog is cleaned of the
    // characters XML does not allow once; the chapter bodies come clean from
    // the conversion.
    std::string language = xml_clean_text(trim(meta.language));
    if (language.empty()) language = "de";
    std::string title = xml_clean_text(trim(meta.title));
    if (title.empty()) title = "Ohne Titel";
    const std::string author = xml_clean_text(trim(meta.author));

    // EPUB wants this entry first and uncompressed, so that the file type can be read at a fixed
    // place. No add may come before it.
    zip.add("mimetype", "application/epub+zip", true);
    zip.add("META-INF/container.xml", std::string(kContainerXml), false);
    zip.add("OEBPS/style.css", std::string(kStyleCss), false);

    std::string title_body = "<section class=\"titlepage\" epub:type=\"titlepage\"><h1>" + html_escape(title) + "</h1>";
    if (!author.empty()) title_body += "<p>" + html_escape(author) + "</p>";
    title_body += "</section>";
    zip.add("OEBPS/text/title.xhtml", xhtml_page(title, language, title_body), false);

    // Built from the whole note list before the loop, so a chapter can link to one that comes
    // later. File names derive from the position, so the list must keep its order.
    const EpubChapterLinks links(notes);
    std::vector<EpubImage> images;
    std::vector<EpubChapter> chapters;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (cancelled()) return Error{std::string(kExportCancelled)};
        const ExportNote& note = notes[i];
        const std::string note_title = xml_clean_text(note.title);
        std::string body;
        // A heading is added only when the note does not open with one; otherwise the chapter
        // would show two.
        if (!starts_with_h1(note.body)) body = "<h1>" + html_escape(note_title) + "</h1>\n";
        // Appends to images as well, so that list is complete only after the last note.
        body += markdown_to_xhtml(note.body, note, images, &links);
        std::string file = EpubChapterLinks::file_name(i);
        zip.add("OEBPS/text/" + file, xhtml_page(note_title, language, body), false);
        chapters.push_back(EpubChapter{file, note_title});
        if (progress) progress->note_done(i + 1);
    }
    // The results of the add calls above were ignored; this check stops before pictures are added
    // to an archive that has already failed.
    if (!zip.error().empty()) return Error{zip.error()};

    // The pictures were read and checked while their chapters were converted.
    for (EpubImage& img : images) zip.add("OEBPS/images/" + img.name, std::move(img.bytes), true);

    std::string nav = "<nav epub:type=\"toc\" id=\"toc\"><h1>Inhalt</h1><ol>\n";
    for (const EpubChapter& ch : chapters)
        nav += "<li><a href=\"text/" + ch.file + "\">" + html_escape(ch.title) + "</a></li>\n";
    nav += "</ol></nav>";
    zip.add("OEBPS/nav.xhtml", nav_stylesheet_fix(xhtml_page("Inhalt", language, nav)), false);

    const std::string book_id = epub_book_id(title, unix_nanos(now));
    zip.add("OEBPS/toc.ncx", ncx_document(book_id, title, chapters), false);
    zip.add("OEBPS/content.opf", package_document(book_id, title, author, language, utc_text(now), chapters, images),
            false);

    auto bytes = zip.finish();
    if (!bytes) return Error{bytes.error()};
    // The last chance to cancel: up to here the target has not been touched, and the next step
    // replaces it.
    if (cancelled()) return Error{std::string(kExportCancelled)};
    Status written = replace_file(target, *bytes);
    if (!written) return Error{epub_io_error_text(written.error())};
    return ok_status();
}

}  // namespace qv
