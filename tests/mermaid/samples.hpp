/*
 * Holds complete diagram texts as C++ strings and hands them out as pairs of name and source;
 * nothing here parses or draws. Five texts are named constants that can be used directly, and one
 * function bundles them into a list. The other two functions build their lists from literals, one
 * with a wide range of syntax and one with types that are expected to be refused. The constants
 * and functions are inline, so several test sources can include the header without clashing
 * definitions. Each call returns a new list that the caller owns and may change.
 */
#pragma once
// Diagram sources used by the tests and the gallery: the sample vault's
// diagrams, the toolbar's example and one everyday source per diagram type.
#include <string>
#include <vector>

namespace qv::samples {

// A plain aggregate filled by position, name first and source second. Both members are strings, so
// swapping them in an entry or reordering the fields would still compile and silently exchange
// their meaning.
struct Sample {
    // Tells the entries of a list apart. Within each list the names are distinct and made of ASCII
    // letters, digits and underscores, which also makes them usable as parts of file names.
    std::string name;
    // The whole text of one diagram, starting with the line that names its type. It is mostly
    // written as adjacent literals that the compiler joins, so every line but the last needs its
    // own "\n"; without it two statements would run together on one line. The leading blanks are
    // part of the text and carry the tree in the mindmap.
    std::string source;
};

// A small cycle: Q leads to K and K back to Q, so the graph has no order from top to bottom
// without turning one link around. S is the only way out. Q gets its text and shape at its first
// mention, and the later bare "Q" refers to the same node.
inline const std::string koffein =  // the caffeine-model note
    "flowchart TD\n"
    "    Q{Funktionsfähig?} -->|Nein| K[Mehr Kaffee]\n"
    "    K --> Q\n"
    "    Q -->|Gut genug| S[In den Tag starten]";
// The cycle here does not include the first node: A leads into B, and B and D point at each other,
// while C is the end. Both links out of B carry a label, so the texts of two branches have to find
// room beside each other.
inline const std::string einfach =  // help note, first diagram; also the toolbar's example
    "flowchart TD\n"
    "    A[Start] --> B{Entscheidung?}\n"
    "    B -->|Ja| C[Weiter]\n"
    "    B -->|Nein| D[Nochmal prüfen]\n"
    "    D --> B";
// Runs from left to right, with a link from K back to E against that direction. The double round
// brackets make V a circle, and its label is the longest text without a blank in this diagram.
inline const std::string ablauf =
    "flowchart LR\n"
    "    I[Idee] --> E[Entwurf]\n"
    "    E --> K{Korrektur nötig?}\n"
    "    K -->|Ja| E\n"
    "    K -->|Nein| V((Veröffentlichen))";
// None of the three participants is declared, so they come into being in the order in which the
// messages first name them: Autorin, Lektorat, Verlag. The second message uses "-->>", the dotted
// arrow, and runs from right to left; the third passes over Lektorat.
inline const std::string sequenz =
    "sequenceDiagram\n"
    "    Autorin->>Lektorat: Manuskript senden\n"
    "    Lektorat-->>Autorin: Anmerkungen\n"
    "    Autorin->>Verlag: Endfassung";
// The title stands on the header line, unlike the "pie" entry of the gallery, which gives it a
// line of its own. The values add up to 100, so the shares are 30, 50 and 20 percent; the
// gallery's values add up to 486.5 and have to be converted.
inline const std::string torte =
    "pie title Schreibzeit pro Woche\n"
    "    \"Recherche\" : 30\n"
    "    \"Schreiben\" : 50\n"
    "    \"Überarbeiten\" : 20";

// Copies the five constants into a list under the short names A to E, in the order in which they
// are defined above. A constant added there does not appear here by itself.
inline std::vector<Sample> vault_samples() {
    return {{"A", koffein}, {"B", einfach}, {"C", ablauf}, {"D", sequenz}, {"E", torte}};
}

// Several entries depend on the order of their own lines. In flowchart_shapes, "linkStyle 0" means
// the first link, A to B, so a link put before it would take over the red stroke. In sequence,
// "->>+B" opens an activation that the later "B->>-A" closes, and C is never declared and joins
// with its first message. In gitgraph, the cherry-picked commit "Anmerkungen" has to exist already
// and lie on another branch than the current one, which is why the checkout of entwurf comes
// first.
inline std::vector<Sample> gallery() {
    // The two gantt entries mix fixed starts, starts after another task and tasks with no start.
    // Recherche runs 7 days from 2024-01-01, so Entwurf starts on 01-08 and Schreiben on 01-13,
    // ending on 01-23. Pressetext gives only a length and follows the task before it, from 01-30
    // to 02-06. In gantt_hours, Kaffee lasts from 07:30 to 08:00, Schreiben until 11:00, and
    // Spaziergang follows Überarbeiten from 15:00 to 16:00. Changing one length therefore moves
    // the tasks that hang on it.
    return {
        {"flowchart_shapes",
         "flowchart LR\n"
         "    %% every shape and link kind\n"
         "    A[Rechteck] --> B(Abgerundet) --> C([Stadion])\n"
         "    C -.-> D[[Unterprogramm]] ==> E[(Datenbank)]\n"
         "    E --o F((Kreis)) --x G{{Sechseck}}\n"
         "    G <--> H>Fahne] --- I[/Parallelogramm/]\n"
         "    I -- mit Text --> J[\\Trapez/]\n"
         "    J -->|\"Zeile 1<br>Zeile 2\"| K{Raute}\n"
         "    K & A --> L[\"Ende: „Zitat“ & <b>mehr</b>\"]\n"
         "    classDef warm fill:#ffd8b0,stroke:#d2691e,stroke-width:2px\n"
         "    class L warm\n"
         "    B:::warm\n"
         "    style K fill:#b0f0b0,stroke:#228b22\n"
         "    linkStyle 0 stroke:#ff3333,stroke-width:2px"},
        {"flowchart_subgraphs",
         "graph TB\n"
         "    subgraph eins [Erste Gruppe]\n"
         "        a1 --> a2\n"
         "    end\n"
         "    subgraph zwei [Zweite Gruppe]\n"
         "        b1 --> b2\n"
         "    end\n"
         "    c1 --> a1\n"
         "    a2 --> b1\n"
         "    b2 --> c2((Ziel))"},
        {"sequence",
         "sequenceDiagram\n"
         "    autonumber\n"
         "    participant A as Alice\n"
         "    actor B as Bob\n"
         "    A->>+B: Hallo Bob, wie geht's?\n"
         "    loop Jede Minute\n"
         "        B-->>A: Gut!\n"
         "    end\n"
         "    Note right of B: Bob denkt nach\n"
         "    alt ist krank\n"
         "        B->>A: Nicht so gut :(\n"
         "    else ist gesund\n"
         "        B-xA: Sehr gut\n"
         "    end\n"
         "    opt Extra\n"
         "        A-)C: Nachricht an Carol\n"
         "    end\n"
         "    B->>-A: Tschüss\n"
         "    Note over A,B: Ende des Gesprächs"},
        {"pie", "pie showData\n    title Haustiere\n    \"Hunde\" : 386\n    \"Katzen\" : 85.5\n    \"Ratten\" : 15"},
        {"state",
         "stateDiagram-v2\n"
         "    [*] --> Still\n"
         "    Still --> [*]\n"
         "    Still --> Bewegt: anstoßen\n"
         "    Bewegt --> Still: bremsen\n"
         "    Bewegt --> Absturz\n"
         "    Absturz --> [*]\n"
         "    state Bewegt {\n"
         "        [*] --> Langsam\n"
         "        Langsam --> Schnell\n"
         "    }\n"
         "    note right of Absturz: Das sollte nicht passieren"},
        {"state_choice",
         "stateDiagram\n"
         "    direction LR\n"
         "    state \"Bestellung prüfen\" as pruefen\n"
         "    state wahl <<choice>>\n"
         "    state teilen <<fork>>\n"
         "    state sammeln <<join>>\n"
         "    [*] --> pruefen\n"
         "    pruefen --> wahl\n"
         "    wahl --> teilen : bezahlt\n"
         "    wahl --> [*] : offen\n"
         "    teilen --> Packen\n"
         "    teilen --> Rechnung\n"
         "    Packen --> sammeln\n"
         "    Rechnung --> sammeln\n"
         "    sammeln --> Versand\n"
         "    Versand : mit DHL\n"
         "    Versand : 2–3 Tage\n"
         "    Versand --> [*]"},
        {"class",
         "classDiagram\n"
         "    class Tier {\n"
         "        +String name\n"
         "        +int alter\n"
         "        +fressen() void\n"
         "    }\n"
         "    class Ente {\n"
         "        +schwimmen()\n"
         "    }\n"
         "    Tier <|-- Ente\n"
         "    Tier <|-- Fisch\n"
         "    Zoo \"1\" *-- \"viele\" Tier : hält\n"
         "    Fisch : +int groesse\n"
         "    Ente ..> Wasser : braucht\n"
         "    class Futter {\n"
         "        <<interface>>\n"
         "        +menge()$ int\n"
         "        +geben(Tier t)* bool\n"
         "    }\n"
         "    Tier ..|> Futter\n"
         "    Pfleger o-- Tier\n"
         "    note for Zoo \"Öffnet um 9 Uhr\""},
        {"er",
         "erDiagram\n"
         "    KUNDE ||--o{ BESTELLUNG : gibt\n"
         "    BESTELLUNG ||--|{ POSITION : enthaelt\n"
         "    KUNDE }|..|{ ADRESSE : nutzt\n"
         "    KUNDE {\n"
         "        string name\n"
         "        string email PK\n"
         "    }\n"
         "    BESTELLUNG {\n"
         "        int nummer PK\n"
         "        date datum\n"
         "        int kunde FK \"wer bestellt\"\n"
         "    }\n"
         "    POSITION |o..o| PRODUKT : \"verweist auf\""},
        {"gantt",
         "gantt\n"
         "    title Ein Projektplan\n"
         "    dateFormat YYYY-MM-DD\n"
         "    section Planung\n"
         "    Recherche       :done, a1, 2024-01-01, 7d\n"
         "    Entwurf         :active, a2, after a1, 5d\n"
         "    section Umsetzung\n"
         "    Schreiben       :crit, b1, after a2, 10d\n"
         "    Korrektur       :b2, 2024-01-25, 3d\n"
         "    Veröffentlichen :milestone, m1, after b2, 0d\n"
         "    section Werbung\n"
         "    Lesung          :crit, done, 2024-01-22, 2024-01-30\n"
         "    Pressetext      :1w"},
        {"gantt_hours",
         "gantt\n"
         "    title Ein Schreibtag\n"
         "    dateFormat HH:mm\n"
         "    axisFormat %H:%M\n"
         "    section Vormittag\n"
         "    Kaffee      :done, k, 07:30, 30m\n"
         "    Schreiben   :active, s, after k, 3h\n"
         "    section Nachmittag\n"
         "    Überarbeiten :crit, u, 13:00, 2h\n"
         "    Spaziergang  :after u, 1h"},
        {"journey",
         "journey\n"
         "    title Ein Schreibtag\n"
         "    section Vormittag\n"
         "      Kaffee kochen: 5: Ich, Katze\n"
         "      Mails lesen: 2: Ich\n"
         "      Kapitel überarbeiten: 3: Ich, Lektorin\n"
         "    section Nachmittag\n"
         "      Spaziergang: 4: Ich, Hund\n"
         "      Abgabe: 1: Ich, Lektorin"},
        {"mindmap",
         "mindmap\n"
         "  root((Roman))\n"
         "    Figuren\n"
         "      Heldin[Die Heldin]\n"
         "      ::icon(fa fa-user)\n"
         "      Gegenspieler(Der Gegenspieler)\n"
         "    Schauplätze\n"
         "      Stadt{{Eine Stadt am Meer}}\n"
         "      Wald)Der dunkle Wald(\n"
         "    Handlung\n"
         "      Anfang\n"
         "      Wendepunkt))Der Bruch((\n"
         "      Ende\n"
         "        :::wichtig\n"
         "    Recherche"},
        {"timeline",
         "timeline\n"
         "    title Vom Entwurf zum Buch\n"
         "    section Schreiben\n"
         "      Januar : Ideen sammeln : Gliederung\n"
         "      Februar : Erster Entwurf\n"
         "              : Figuren ausarbeiten\n"
         "    section Verlag\n"
         "      März : Lektorat\n"
         "      April : Satz und Druck<br>in kleiner Auflage"},
        {"quadrant",
         "quadrantChart\n"
         "    title Ideen nach Aufwand und Nutzen\n"
         "    x-axis Wenig Aufwand --> Viel Aufwand\n"
         "    y-axis Wenig Nutzen --> Viel Nutzen\n"
         "    quadrant-1 Planen\n"
         "    quadrant-2 Sofort machen\n"
         "    quadrant-3 Vielleicht später\n"
         "    quadrant-4 Lassen\n"
         "    Kurzgeschichte: [0.2, 0.8]\n"
         "    Roman: [0.85, 0.9] radius: 9, color: #e07b39\n"
         "    Blogartikel:::klein: [0.3, 0.35]\n"
         "    Hörbuch: [0.75, 0.2]\n"
         "    classDef klein color: #5a9e6f, radius: 4"},
        {"xychart",
         "xychart-beta horizontal\n"
         "    title \"Seiten pro Monat\"\n"
         "    x-axis Monat [Jan, Feb, \"März\", April, Mai]\n"
         "    y-axis \"Seiten\" 0 --> 120\n"
         "    bar [40, 65, 90, 110, 30]\n"
         "    line [35, 60, 80, 100, 50]"},
        {"requirement",
         "requirementDiagram\n"
         "    requirement sichern {\n"
         "        id: 1\n"
         "        text: Notizen gehen nie verloren\n"
         "        risk: high\n"
         "        verifymethod: test\n"
         "    }\n"
         "    functionalRequirement speichern {\n"
         "        id: 1.1\n"
         "        text: Speichern beim Tippen\n"
         "        risk: medium\n"
         "        verifymethod: demonstration\n"
         "    }\n"
         "    element editor {\n"
         "        type: Modul\n"
         "        docRef: src/editor\n"
         "    }\n"
         "    sichern - contains -> speichern\n"
         "    editor - satisfies -> speichern\n"
         "    classDef wichtig fill:#ffd8b0,stroke:#d2691e\n"
         "    class sichern wichtig"},
        {"gitgraph",
         "gitGraph\n"
         "    commit id: \"Anfang\"\n"
         "    branch entwurf\n"
         "    commit id: \"Kapitel 1\"\n"
         "    commit id: \"Kapitel 2\" type: HIGHLIGHT\n"
         "    checkout main\n"
         "    commit id: \"Tippfehler\" type: REVERSE\n"
         "    merge entwurf tag: \"v1.0\"\n"
         "    branch lektorat order: 2\n"
         "    commit id: \"Anmerkungen\"\n"
         "    checkout entwurf\n"
         "    cherry-pick id: \"Anmerkungen\""},
        {"c4",
         "C4Container\n"
         "    title Notiz-App\n"
         "    Person(autorin, \"Autorin\", \"Schreibt Notizen\")\n"
         "    System_Boundary(app, \"Quorvel\") {\n"
         "        Container(editor, \"Editor\", \"C++\", \"Zeigt und bearbeitet Notizen\")\n"
         "        ContainerDb(dateien, \"Tresor\", \"Markdown-Dateien\", \"Ein Ordner voller Notizen\")\n"
         "    }\n"
         "    System_Ext(sync, \"Cloud\", \"Gleicht Ordner ab\")\n"
         "    Rel(autorin, editor, \"Tippt\")\n"
         "    Rel(editor, dateien, \"Liest und schreibt\", \"Dateisystem\")\n"
         "    BiRel(dateien, sync, \"Abgleich\")\n"
         "    UpdateRelStyle(editor, dateien, $offsetY=\"-22\")"},
    };
}

// Everyday sources of the types that give the "not supported" error text.
inline std::vector<Sample> unsupported_kinds() {
    // Both texts are proper diagrams of their type, so a refusal comes from the type and not from
    // a mistake in the source. An entry has to leave this list once its type can be drawn.
    return {
        {"sankey", "sankey-beta\n\nQuelle,Ziel,10"},
        {"kanban", "kanban\n  Offen\n    Aufgabe"},
    };
}

}  // namespace qv::samples
