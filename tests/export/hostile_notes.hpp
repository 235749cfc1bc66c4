/*
 * Builds a small vault on disk and the list of notes that goes with it, as input for both
 * exporters. The table of cases gives each note's title and Markdown and the texts that have to
 * remain readable; make_vault writes the pictures those notes point to and turns each case into an
 * ExportNote. Some pictures are good, some are broken or refer outside, and one lies beside the
 * vault. The notes themselves are not written to disk. Table and files belong together: a renamed
 * picture has to be changed in both.
 */
#pragma once
// Hostile notes: a vault of notes that try to get a script, a local path or
// an outside file into an export, or that break a book. Shared by the tests
// and by the tool that writes the books epubcheck checks.
#include <webp/encode.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/export_note.hpp"
#include "store/fs.hpp"
#include "store/image_codec.hpp"

namespace qv::hostile {

// The name is the note's title, the stem of its path and the key by which the tests look it up, so
// it must be unique. An empty list of shown texts means that only the search for problems applies
// to the note.
struct Case {
    const char* name;  // the note's title
    const char* body;
    // Texts the note must still show (its link texts, alt texts, code).
    std::vector<std::string> shown;
};

// The order of the rows sets the chapter numbers. Several rows spell one address in different
// ways: &#106; and &#x6A; are both "j", and &#x09; is a tab inside the scheme. "Verweise" links to
// the headings of "Zweite Notiz", so those two rows have to change together.
inline const std::vector<Case>& cases() {
    // A \x escape swallows every hex digit after it, so the character behind it matters: in
    // "Steuer\x01zeichen" the z ends it, while a letter from a to f would not. The last row's body
    // mixes control characters, U+FFFE in UTF-8 and the byte 0xFF, which is never valid in UTF-8.
    static const std::vector<Case> all = {
        {"Skript-Link", "[Klick](javascript:alert(1)) [Groß](JaVaScRiPt:alert(2))", {"Klick", "Groß"}},
        {"Leerzeichen", "[Vorn](<  javascript:alert(1)>) [Steuer](&#1;javascript:alert(1))", {"Vorn", "Steuer"}},
        {"Tab im Schema", "[Tab](java&#x09;script:alert(1)) [Zeile](java&#10;script:alert(1))", {"Tab", "Zeile"}},
        {"Entitäten", "[E1](&#106;avascript:alert(1)) [E2](javascript&colon;alert(1)) [E3](&#x6A;&#x61;vascript:x)",
         {"E1", "E2", "E3"}},
        {"Andere Schemata", "[VB](vbscript:msgbox(1)) [Datei](file:///etc/passwd) [Daten](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)",
         {"VB", "Datei", "Daten"}},
        {"Autolink und Verweis", "<javascript:alert(1)> [Ref][boese]\n\n[boese]: javascript:alert(1) \"t\"\n", {"Ref"}},
        {"Skript-Bild", "![Bild1](javascript:alert(1)) ![Bild2](data:text/html,hallo) ![Bild3](vbscript:x)",
         {"Bild1", "Bild2", "Bild3"}},
        {"Bild im Link", "[![Innen](../Bilder/a.png)](javascript:alert(1))", {}},
        {"Rohes HTML", "<script>alert(1)</script>\n\n<a href=\"javascript:alert(1)\">a</a> <img src=x onerror=alert(1)>\n\n"
                       "<svg onload=alert(1)></svg> <iframe src=\"file:///etc/passwd\"></iframe>\n",
         {}},
        {"Bilder von außen", "![Geheim](../../geheim.png) ![Absolut](/etc/passwd) ![Heim](/home/anna/urlaub.png) "
                             "![Fehlt](fehlt.png) ![Falsch](../Bilder/falsch.png) ![Laufwerk](C:\\Users\\anna\\x.png)",
         {"Geheim", "Absolut", "Heim", "Fehlt", "Falsch", "Laufwerk"}},
        {"Webbild", "![Web](https://example.org/bild.png)", {"Web"}},
        {"Formate", "![BMP](../Bilder/skizze.bmp) ![WebP](../Bilder/foto.webp) ![TGA](../Bilder/alt.tga)", {}},
        {"SVG", "![Gut](../Bilder/gut.svg) ![Skript](../Bilder/skript.svg) ![Extern](../Bilder/extern.svg) "
                "![Ereignis](../Bilder/ereignis.svg) ![Entität](../Bilder/entitaet.svg) "
                "![Daten](data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIG9ubG9hZD0iYWxlcnQoMSkiLz4=)",
         {"Skript", "Extern", "Ereignis", "Entität", "Daten"}},
        {"Verweise", "[Kapitel](Zweite%20Notiz.md#zweiter-abschnitt) [Titel](Zweite%20Notiz.md#Zweiter%20Abschnitt) "
                     "[Fehlt](Zweite%20Notiz.md#gibt-es-nicht) [Fremd](../Anderswo/x.md) [PDF](../Dokumente/a.pdf) "
                     "[Absolut](/home/anna/x.md) [Anker](#gibt-es-nicht) [Eigen](#oben) [Web](https://example.org/)\n\n# Oben\n",
         {"Kapitel", "Titel", "Fehlt", "Fremd", "PDF", "Absolut", "Anker", "Eigen", "Web"}},
        {"Zweite Notiz", "# Zweite Notiz\n\n## Zweiter Abschnitt\n\n## Zweiter Abschnitt\n\n## fn 1\n\nText[^1].\n\n[^1]: Fußnote.\n",
         {"Zurück zum Text"}},
        {"Code", "`if a==b==c` und ==hell==\n\n~~~\nx==y==z\n~~~\n\n```\np==q==r\n```\n\n    i==j==k\n\n"
                 "[t](https://example.org/ \"a==b==c\") <https://example.org/?a==b==c>\n\nÜberschrift\n====\n",
         {"if a==b==c", "x==y==z", "p==q==r", "i==j==k", "a==b==c"}},
        {"Steuer\x01zeichen", "Text\x01mit\x0c \xEF\xBF\xBE Zeichen \xff und <mark>\n", {}},
    };
    // The table is a local static, so the reference stays valid after the call and header users
    // need no separate definition.
    return all;
}

inline void put(const std::filesystem::path& p, const std::string& data) {
    qv::create_directories(p.parent_path());
    (void)write_file_safe(p, data);
}

inline RgbaImage small_picture() {
    RgbaImage img;
    img.width = img.height = 4;
    // Sixteen pixels of four bytes each fill the 4 by 4 picture. Green reaches 15 * 15 = 225 and
    // so never wraps.
    for (int i = 0; i < 16; ++i) img.pixels.insert(img.pixels.end(), {200, static_cast<std::uint8_t>(i * 15), 40, 255});
    return img;
}

inline std::string webp_bytes() {
    RgbaImage img = small_picture();
    std::uint8_t* out = nullptr;
    // The 16 is the length of a row in bytes, 4 pixels of 4 bytes. libwebp allocates the output,
    // so it is copied into the string first and then released with WebPFree.
    std::size_t n = WebPEncodeLosslessRGBA(img.pixels.data(), 4, 4, 16, &out);
    std::string bytes(reinterpret_cast<char*>(out), n);
    WebPFree(out);
    return bytes;
}

// The vault of the hostile notes under `dir` (its root is dir/Tresor, with a
// secret beside it), and the notes as the exporters get them.
inline std::vector<ExportNote> make_vault(const std::filesystem::path& dir) {
    const std::filesystem::path root = dir / "Tresor";
    const RgbaImage pic = small_picture();
    put(root / "Bilder/a.png", *encode_png_rgba(pic));
    put(root / "Bilder/skizze.bmp", *encode_image_for_extension(pic, "bmp"));
    put(root / "Bilder/alt.tga", *encode_image_for_extension(pic, "tga"));
    put(root / "Bilder/foto.webp", webp_bytes());
    // The extension says PNG but the content is text, so only a look at the bytes can tell that it
    // is no picture.
    put(root / "Bilder/falsch.png", "kein Bild");
    // The SVG files share this opening tag, so each differs only in what it is meant to test.
    const std::string svg_open = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" height=\"8\">";
    // The fill and the use element refer to ids within the same file, so nothing outside is
    // needed. This is the one SVG file of the vault that the tests expect to be kept as a picture.
    put(root / "Bilder/gut.svg", "<?xml version=\"1.0\"?>\n" + svg_open +
                                      "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient></defs>"
                                      "<rect id=\"r\" width=\"8\" height=\"8\" fill=\"url(#g)\"/><use xlink:href=\"#r\" x=\"2\"/></svg>\n");
    put(root / "Bilder/skript.svg", svg_open + "<script>alert(1)</script></svg>");
    put(root / "Bilder/extern.svg", svg_open + "<image href=\"file:///etc/passwd\" width=\"8\" height=\"8\"/></svg>");
    put(root / "Bilder/ereignis.svg", svg_open + "<rect width=\"8\" height=\"8\" onclick=\"alert(1)\"/></svg>");
    // The entity would pull a local file into the text if a parser resolved it.
    put(root / "Bilder/entitaet.svg", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + svg_open + "<text>&x;</text></svg>");
    // A valid picture, so it can only be refused for its place: from Notizen, ../../geheim.png
    // leads out of the root.
    put(dir / "geheim.png", *encode_png_rgba(pic));
    std::vector<ExportNote> notes;
    for (const Case& c : cases()) {
        ExportNote n;
        n.title = c.name;
        n.body = c.body;
        // From here ../Bilder/a.png leads to the pictures written above. Notizen itself is not
        // created, and the path set below names a file that does not exist.
        n.dir = root / "Notizen";
        n.root = root;
        n.path = root / "Notizen" / (std::string(c.name) + ".md");
        notes.push_back(std::move(n));
    }
    return notes;
}

}  // namespace qv::hostile
