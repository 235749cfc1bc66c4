/*
 * Holds the sample notes and diagrams as text and writes them, with pictures drawn at run time,
 * into a target folder. create_sample_vault drives it all: pictures first, then the notes, the
 * Mermaid help note and the settings. Before writing a file it looks whether the path is taken, so
 * a second run only fills gaps. A picture may fail without ending the run, while a folder, note or
 * settings error returns at once and leaves the files written so far in place.
 */
#include "export/demo.hpp"

#include <chrono>

#include "export/sample_pictures.hpp"
#include "store/fs.hpp"
#include "store/image_codec.hpp"
#include "store/settings.hpp"

namespace qv {

namespace {

// The text begins right behind the opening parenthesis so that the front matter marker is the
// first line of the file; a line break there would push it down. The picture link climbs out of
// the note's folder into Bilder, so it depends on the folder given in sample_notes and the file
// name given in sample_images.
constexpr std::string_view kEisbaeren = R"md(---
tags:
  - tiere
  - blog
pinned: true
created: 2026-11-10 09:12
quelle: Naturkunde-Notizen
---
# Eisbären
![Eisberg](../Bilder/eisberg.png)
Eisbären #bär leben auf dem Meereis und verbinden enorme **Stärke** mit großer **Ausdauer**; mehr über ihren Lebensraum steht im Artikel über die [Arktis](https://de.wikipedia.org/wiki/Arktis).
| Information | Detail | Quelle |
|---|---|---|
| Status | Gefährdet | Eisbär-Fakten |
| Bestand | 22.000 – 31.000 | Tierschutz-Bericht |

> Eisbären schwimmen stundenlang durch eiskaltes Wasser und riechen eine Robbe noch aus vielen Kilometern Entfernung.
)md";

constexpr std::string_view kGrueneFreunde = R"md(---
tags:
  - persönlich/garten
created: 2026-11-01 18:30
---
# Meine grünen Freunde
Pflanzen-Tracker 🌱 Pflanze 💧 Gegossen
![Pflanzen](../Bilder/pflanzen.png)
- [x] Grünlilie gegossen (8. April)
- [ ] Arekapalme umtopfen
- [ ] Dünger nachkaufen

Die Monstera zeigt endlich ein ==neues Blatt== und bekommt dafür den hellsten Platz am Fenster.
)md";

constexpr std::string_view kProgrammieren = R"md(---
tags:
  - code
created: 2026-10-20 08:00
---
# Programmieren 101 - Python
Python ist eine gut lesbare Programmiersprache, mit der man schon nach wenigen Minuten eigene kleine Programme schreibt.

```python
print("Hallo, Welt!")
```

- Variablen und Datentypen kennenlernen
- Schleifen und Bedingungen üben
- Eigene Funktionen schreiben
)md";

// Goes into Rezepte, which lies directly below the vault root like Notizen, so the same ../Bilder
// link resolves from there too.
constexpr std::string_view kPizzateig = R"md(---
tags:
  - rezepte/italienisch
created: 2026-09-12 19:00
---
# Pizzateig
Für vier Pizzen braucht man 500 g Mehl, 325 ml lauwarmes Wasser, 7 g Trockenhefe, 2 TL Salz und 2 EL Olivenöl.
![Pizza](../Bilder/pizza.png)
1. Die Hefe im lauwarmen Wasser auflösen.
2. Mehl, Salz und Olivenöl dazugeben.
3. Den Teig zehn Minuten **kräftig kneten**.
4. Zugedeckt eine Stunde gehen lassen.
)md";

constexpr std::string_view kDruckTagebuch = R"md(---
tags:
  - hobby/3d-druck
created: 2026-11-05 21:00
---
# Mein 3D-Druck-Tagebuch
Seit einem Monat steht ein **3D-Drucker** auf meinem Schreibtisch, und fast jeden Abend entsteht etwas Neues.

> **Arbeitstheorie:** Jedes Problem im Haushalt lässt sich mit _einem weiteren Prototyp_ lösen.

## Druckwarteschlange
- [x] Mini-Raumschiff
- [ ] Kabelclips für den Schreibtisch
- [ ] ==Halter für den Gamecontroller==
![Drucker](../Bilder/drucker.png)
)md";

constexpr std::string_view kNorwegen = R"md(---
tags:
  - reisen
created: 2026-08-02 10:00
---
# Reiseplanung Norwegen
Fjorde, Hütten und hoffentlich Polarlichter. Route: Bergen → Ålesund → Trondheim.

- [ ] Fähre buchen
- [ ] Regenjacke einpacken
- [x] Hütte in Geiranger reserviert
)md";

// Sorted by title, the two chapters stay in reading order because 1 comes before 2. The comparison
// goes character by character, so a chapter 10 would land before chapter 2.
constexpr std::string_view kKapitel1 = R"md(---
tags:
  - buch/roman
created: 2026-07-14 07:30
---
# Kapitel 1 - Der Anfang
Der Nebel lag schwer über dem Hafen, und die Laternen am Kai waren nur noch blasse Flecken im Grau.

Mara schulterte ihre Tasche, warf einen letzten Blick auf die stillen Gassen und machte sich auf den Weg zum Schiff.
)md";

constexpr std::string_view kKapitel2 = R"md(---
tags:
  - buch/roman/entwurf
created: 2026-07-15 07:30
---
# Kapitel 2 - Die Reise
Pünktlich mit dem ersten Glockenschlag legte das Schiff ab, und Mara sah zu, wie die Küste langsam im Dunst verschwand.
)md";

constexpr std::string_view kPhysik = R"md(---
tags:
  - studium
  - wissenschaft
created: 2026-10-30 14:00
---
# Physik Labornotizen
Heute haben wir die Schwingungen eines Fadenpendels gemessen, und die Werte lagen *überraschend* nah an der Theorie.

| Messung | Periode (s) |
|---|---|
| 1 | 1,98 |
| 2 | 2,01 |
)md";

// Q leads to K and K back to Q, so this chart contains a cycle, with S as the only way out.
constexpr std::string_view kKoffein = R"md(---
tags:
  - studium/psychologie
created: 2026-11-11 08:15
---
# Das Koffein-Modell
Mein bewährter Ansatz für jeden Morgen: ==Kaffee hinzufügen, bis funktionsfähig.==

```mermaid
flowchart TD
    Q{Funktionsfähig?} -->|Nein| K[Mehr Kaffee]
    K --> Q
    Q -->|Gut genug| S[In den Tag starten]
```

Das Modell ist _wissenschaftlich nicht belegt_, funktioniert aber erstaunlich zuverlässig.
)md";

constexpr std::string_view kLaufplan = R"md(---
tags:
  - persönlich/gesundheit
created: 2026-10-25 06:30
---
# Laufplan
Dreimal pro Woche laufen, sonntags lange Runde.

- [ ] Montag: 5 km locker
- [ ] Mittwoch: Intervalle
- [ ] Sonntag: 12 km
)md";

// The one sample without front matter: its text starts with the heading and carries neither tags
// nor a creation date.
constexpr std::string_view kEinkaufsliste = R"md(# Einkaufsliste
- [ ] Hafermilch
- [ ] Äpfel
- [ ] Kaffee
)md";

// Like the other diagrams it ends without a line break, because mermaid_help_note adds the break
// and the closing fence itself. Adjacent literals are joined with nothing between them, so each
// inner line needs its own break.
constexpr std::string_view kDiagramFlowSimple =
    "flowchart TD\n"
    "    A[Start] --> B{Entscheidung?}\n"
    "    B -->|Ja| C[Weiter]\n"
    "    B -->|Nein| D[Nochmal prüfen]\n"
    "    D --> B";
constexpr std::string_view kDiagramFlow =
    "flowchart LR\n"
    "    I[Idee] --> E[Entwurf]\n"
    "    E --> K{Korrektur nötig?}\n"
    "    K -->|Ja| E\n"
    "    K -->|Nein| V((Veröffentlichen))";
constexpr std::string_view kDiagramSequence =
    "sequenceDiagram\n"
    "    Autorin->>Lektorat: Manuskript senden\n"
    "    Lektorat-->>Autorin: Anmerkungen\n"
    "    Autorin->>Verlag: Endfassung";
// The shares add up to 30 + 50 + 20 = 100, so each value is also its percentage.
constexpr std::string_view kDiagramPie =
    "pie title Schreibzeit pro Woche\n"
    "    \"Recherche\" : 30\n"
    "    \"Schreiben\" : 50\n"
    "    \"Überarbeiten\" : 20";

}  // namespace

// The table is built on the first call and then lives until the program ends, so the reference
// stays valid. Its entries are views of literals, not copies. Each name becomes a file name with
// .md added, so it must not contain a path separator.
const std::vector<SampleNote>& sample_notes() {
    static const std::vector<SampleNote> notes = {
        {"Notizen", "Eisbären", kEisbaeren, 20},
        {"Notizen", "Meine grünen Freunde", kGrueneFreunde, 1},
        {"Notizen", "Programmieren 101 - Python", kProgrammieren, 50},
        {"Rezepte", "Pizzateig", kPizzateig, 120},
        {"Notizen", "Mein 3D-Druck-Tagebuch", kDruckTagebuch, 30},
        {"Notizen", "Reiseplanung Norwegen", kNorwegen, 200},
        {"Buch", "Kapitel 1 - Der Anfang", kKapitel1, 400},
        {"Buch", "Kapitel 2 - Die Reise", kKapitel2, 380},
        {"Studium", "Physik Labornotizen", kPhysik, 75},
        {"Studium", "Das Koffein-Modell", kKoffein, 6},
        {"Notizen", "Laufplan", kLaufplan, 90},
        {"Notizen", "Einkaufsliste", kEinkaufsliste, 3},
    };
    return notes;
}

// The file names must match the links in the note texts, or a note points at a picture that does
// not exist. Width and height go both to the draw function and to the encoder, so the two agree on
// the size.
const std::vector<SampleImage>& sample_images() {
    static const std::vector<SampleImage> images = {
        {"eisberg.png", draw_iceberg_image, 960, 470},
        {"pflanzen.png", draw_plants_image, 480, 340},
        {"pizza.png", draw_pizza_image, 480, 340},
        {"drucker.png", draw_printer_image, 720, 420},
    };
    return images;
}

// Builds the text on each call from the diagram constants. The first literal already opens a code
// fence, so the simple flowchart has to follow directly and its fence must be closed before the
// sections begin.
std::string mermaid_help_note() {
    std::string s =
        "---\n"
        "tags:\n"
        "  - hilfe/mermaid\n"
        "created: 2026-11-12 09:00\n"
        "---\n"
        "# Mermaid-Beispiele\n"
        "Diagramme stehen in einem Codeblock mit der Sprache `mermaid`. Gezeichnet werden sie in der "
        "**klaren Ansicht** (Knopf # oben rechts oder Strg+E); sonst sieht man den Code.\n"
        "\n"
        "## Einfaches Ablaufdiagramm (flowchart TD = von oben nach unten)\n"
        "```mermaid\n";
    s += kDiagramFlowSimple;
    s += "\n```\n";
    const std::pair<std::string_view, std::string_view> sections[] = {
        {"Ablaufdiagramm (flowchart)", kDiagramFlow},
        {"Sequenzdiagramm", kDiagramSequence},
        {"Tortendiagramm", kDiagramPie},
    };
    // Each round opens and closes its own fence. The break before the closing fence is needed
    // because the sources end without one; otherwise the fence marks would stick to the last
    // diagram line.
    for (const auto& [title, source] : sections) {
        s += "\n## ";
        s += title;
        s += "\n```mermaid\n";
        s += source;
        s += "\n```\n";
    }
    s += "\nFormen: `[Rechteck]`, `(abgerundet)`, `{Raute}`, `((Kreis))`. Pfeile: `-->`, mit Beschriftung "
         "`-->|Text|`. Richtung: TD (oben→unten), LR (links→rechts).\n";
    return s;
}

Status create_sample_vault(const fs::path& target) {
    const fs::path images = target / "Bilder";
    // The target itself is created without a root argument, since it is the root that the later
    // calls are bound to. It has to exist before those calls.
    if (auto st = qv::create_directories(target); !st) return st;
    // Inside the new vault nothing is written through a symbolic link.
    if (auto st = qv::create_directories(images, target); !st) return st;

    for (const auto& img : sample_images()) {
        const fs::path file = images / path_from_utf8(img.file_name);
        // Checked before drawing, so a picture that is already there costs no drawing or encoding.
        if (path_taken(file)) continue;
        auto png = encode_png_rgb(img.draw(img.width, img.height), img.width, img.height);
        if (png) (void)write_file_safe(file, *png, target);  // a picture that cannot be written is skipped
    }

    // Read once, so the ages of all notes count from the same moment and their order by time does
    // not depend on how long the writing takes.
    const TimePoint now = Clock::now();
    auto write_new = [&](const fs::path& file, std::string_view content, std::chrono::seconds age) -> Status {
        if (path_taken(file)) return ok_status();  // an existing file keeps its content and time
        // The time is set after the write because writing gives the file the current time. If
        // setting it fails, the note still counts as written.
        if (auto st = write_file_safe(file, content, target); !st) return st;
        (void)set_modified_time(file, now - age);
        return ok_status();
    };

    for (const auto& note : sample_notes()) {
        const fs::path folder = target / path_from_utf8(note.folder);
        if (auto st = qv::create_directories(folder, target); !st) return st;
        // Turns hours into a signed count of seconds: 20 hours become 72000, and the largest table
        // value, 400, becomes 1440000.
        const auto age = std::chrono::seconds(static_cast<std::chrono::seconds::rep>(note.hours_ago * 3600));
        if (auto st = write_new(folder / path_from_utf8(std::string(note.name) + ".md"), note.content, age); !st)
            return st;
    }

    // This folder exists by now, because the loop above created it for the notes that belong in
    // Notizen; without such a note it would have to be created here.
    const fs::path notes = target / "Notizen";
    if (auto st = write_new(notes / "Mermaid-Beispiele.md", mermaid_help_note(),
                            std::chrono::seconds(kMermaidHelpSecondsAgo));
        !st)
        return st;

    const fs::path settings_folder = target / ".quorvel";
    const fs::path settings_file = settings_folder / "settings.json";
    // The check covers the folder step too: when settings are already present, neither the folder
    // nor the file is touched.
    if (!path_taken(settings_file)) {
        if (auto st = qv::create_directories(settings_folder, target); !st) return st;
        // Only the name differs from the defaults. This comes last, so an earlier error returns
        // before any settings are written.
        VaultSettings settings = VaultSettings::defaults();
        settings.name = "Beispiel-Vault";
        if (auto st = write_file_safe(settings_file, vault_settings_json(settings), target); !st) return st;
    }
    return ok_status();
}

}  // namespace qv
