// State, class, ER and gantt diagrams: parsers (source → model), their error
// texts, drawing safety and the layout features they rely on.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/mermaid/class_diagram.hpp"
#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/er.hpp"
#include "editor/mermaid/gantt.hpp"
#include "editor/mermaid/graph_layout.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/state.hpp"
#include "samples.hpp"

namespace qv {
namespace {

// Parses short sources of four diagram kinds and compares the results with expected texts. For
// state, class and ER diagrams an overload of summary() flattens the model into one line, so a
// table row can hold source and expectation side by side; gantt results are compared field by
// field as millisecond times. Later tests go through render_mermaid and mermaid_to_svg, to check
// error texts, escaping and both themes end to end. The layout tests skip the parsers and hand
// small graphs straight to layout_graph. These colours are the light palette which the rendering
// tests share.
MermaidColors light() { return {{255, 255, 255, 255}, {0x20, 0x20, 0x20, 255}, {0, 0, 255, 255}, false}; }

// --- models written as short texts, so a table can hold the expectations ---

std::string summary(const StateDiagram& d) {
    std::string s;
    for (const auto& st : d.states) {
        if (!s.empty()) s += ' ';
        // A negative parent means top level. Only the direct parent is written, so x inside Innen
        // inside Aussen reads "Innen/x".
        if (st.parent >= 0) s += d.states[st.parent].id + "/";
        s += st.kind == StateKind::Start ? "start" : st.kind == StateKind::End ? "end" : st.id;
        // The label is written only when it differs from the id, which keeps plain states short:
        // s1 with a long name gives "s1=Ein langer Name", s2 just "s2".
        if (st.kind == StateKind::Normal && st.label != st.id) s += "=" + st.label;
        if (st.kind == StateKind::Choice) s += "<choice>";
        if (st.kind == StateKind::Fork) s += "<fork>";
        if (st.kind == StateKind::Join) s += "<join>";
        for (const auto& desc : st.descriptions) s += "(" + desc + ")";
    }
    // Names in transitions and notes carry no parent prefix, so the start of a composite state and
    // the outer one both read "start" here. Which of them exist can be seen in the state list
    // before the "|".
    auto name = [&](std::size_t i) {
        const auto& st = d.states[i];
        return st.kind == StateKind::Start ? std::string("start") : st.kind == StateKind::End ? std::string("end") : st.id;
    };
    s += " |";
    for (const auto& t : d.transitions) s += " " + name(t.from) + ">" + name(t.to) + (t.label.empty() ? "" : ":" + t.label);
    for (const auto& n : d.notes) s += " |note " + std::string(n.left ? "left " : "right ") + name(n.state) + ":" + n.text;
    return s;
}

// Each row covers one group of statements: start and end points, aliases, descriptions, nesting,
// special kinds and notes. The last row holds statements which must parse but leave no trace in
// the summary: direction, a style class, classDef and the "--" divider.
TEST(StateParser, StatesTransitionsCompositesAndNotes) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"stateDiagram-v2\n  [*] --> Still\n  Still --> [*]", "start Still end | start>Still Still>end"},
        {"stateDiagram\n  A --> B : los geht's\n  B-->A", "A B | A>B:los geht's B>A"},
        {"stateDiagram-v2\n  state \"Ein langer Name\" as s1\n  s1 --> s2", "s1=Ein langer Name s2 | s1>s2"},
        {"stateDiagram-v2\n  s1 : erste Zeile\n  s1 : zweite\n  s1 --> s2",
         "s1(erste Zeile)(zweite) s2 | s1>s2"},
        // start and end points are separate per composite state
        {"stateDiagram-v2\n  [*] --> Bewegt\n  state Bewegt {\n    [*] --> Langsam\n    Langsam --> [*]\n  }\n  Bewegt --> [*]",
         "start Bewegt Bewegt/start Bewegt/Langsam Bewegt/end end | start>Bewegt start>Langsam Langsam>end Bewegt>end"},
        {"stateDiagram-v2\n  state Aussen {\n    state Innen {\n      x --> y\n    }\n  }",
         "Aussen Aussen/Innen Innen/x Innen/y | x>y"},
        {"stateDiagram-v2\n  state wahl <<choice>>\n  state gabel <<fork>>\n  state treffen <<join>>\n  wahl --> gabel",
         "wahl<choice> gabel<fork> treffen<join> | wahl>gabel"},
        {"stateDiagram-v2\n  A --> B\n  note right of A : kurz\n  note left of B\n    Zeile 1\n    Zeile 2\n  end note",
         "A B | A>B |note right A:kurz |note left B:Zeile 1\nZeile 2"},
        {"stateDiagram-v2\n  direction LR\n  A:::heiss --> B\n  classDef heiss fill:#f00\n  --", "A B | A>B"},
    };
    for (const auto& c : cases) {
        // A source that fails to parse ends the whole test, because the model may not be read from
        // a failed result. A wrong summary is only noted, and the remaining rows still run.
        auto d = parse_state_diagram(source_lines(c.source));
        ASSERT_TRUE(d.ok()) << c.source << " → " << d.error();
        EXPECT_EQ(summary(*d), c.expected) << c.source;
    }
    // The direction is not part of the summary, so it needs a check of its own.
    auto lr = parse_state_diagram(source_lines("stateDiagram-v2\n  direction LR\n  A --> B"));
    ASSERT_TRUE(lr.ok());
    EXPECT_EQ(lr->dir, RankDir::LR);
}

// Writes each class as label, annotation and "[attributes|methods]", with ";" after every member.
// "$" and "*" come from the static and abstract flags, not from the member text: "~denken()* bool"
// is expected as "~denken() : bool*;", which shows that the parser took the mark out of the text.
std::string summary(const ClassDiagram& d) {
    std::string s;
    for (const auto& c : d.classes) {
        if (!s.empty()) s += ' ';
        s += c.label;
        if (!c.annotation.empty()) s += "<<" + c.annotation + ">>";
        s += "[";
        for (const auto& m : c.attributes) s += m.text + (m.is_static ? "$" : "") + (m.is_abstract ? "*" : "") + ";";
        s += "|";
        for (const auto& m : c.methods) s += m.text + (m.is_static ? "$" : "") + (m.is_abstract ? "*" : "") + ";";
        s += "]";
    }
    // Both arrays are indexed by the numeric value of the relation's end, so their order must
    // follow the enum. They mirror each other: index 1 gives "<|" on the left side and "|>" on the
    // right. A new enum value needs an entry in both.
    const char* ends[] = {"", "<|", "*", "o", "<"};
    const char* rends[] = {"", "|>", "*", "o", ">"};
    for (const auto& r : d.relations) {
        // Relations name classes by id, while the class list uses the label, which may carry type
        // parameters such as "Liste<T>".
        s += " " + d.classes[r.from].id + (r.from_card.empty() ? "" : "\"" + r.from_card + "\"") +
             ends[static_cast<int>(r.from_end)] + (r.dashed ? ".." : "--") + rends[static_cast<int>(r.to_end)] +
             (r.to_card.empty() ? "" : "\"" + r.to_card + "\"") + d.classes[r.to].id + (r.label.empty() ? "" : ":" + r.label);
    }
    // A negative target marks a note that belongs to no class; it is written as "-".
    for (const auto& n : d.notes) s += " note " + (n.target >= 0 ? d.classes[n.target].id : std::string("-")) + ":" + n.text;
    return s;
}

// Members with parentheses are expected among the methods, all others among the attributes,
// whether they stand in a class body or after "Name :". A return type behind the parentheses moves
// after a colon, so "+fressen() void" becomes "+fressen() : void".
TEST(ClassParser, ClassesMembersAndRelations) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"classDiagram\n  class Tier {\n    +String name\n    -int alter\n    +fressen() void\n    #schlafen(int stunden)$\n    ~denken()* bool\n  }",
         "Tier[+String name;-int alter;|+fressen() : void;#schlafen(int stunden)$;~denken() : bool*;]"},
        {"classDiagram\n  Ente : +schwimmen()\n  Ente : +int federn\n  Ente : +zaehlen()$ int",
         "Ente[+int federn;|+schwimmen();+zaehlen() : int$;]"},
        {"classDiagram\n  class Liste~T~\n  Liste : +List~int~ werte\n  class Form {\n    <<interface>>\n  }\n  <<abstract>> Tier",
         "Liste<T>[+List<int> werte;|] Form<<interface>>[|] Tier<<abstract>>[|]"},
        {"classDiagram\n  A <|-- B\n  C *-- D\n  E o-- F\n  G --> H\n  I -- J\n  K ..> L\n  M ..|> N\n  O .. P",
         "A[|] B[|] C[|] D[|] E[|] F[|] G[|] H[|] I[|] J[|] K[|] L[|] M[|] N[|] O[|] P[|] A<|--B C*--D Eo--F G-->H I--J "
         "K..>L M..|>N O..P"},
        {"classDiagram\n  Zoo \"1\" *-- \"viele\" Tier : hält\n  Kunde \"1..*\" --> \"0..1\" Konto",
         "Zoo[|] Tier[|] Kunde[|] Konto[|] Zoo\"1\"*--\"viele\"Tier:hält Kunde\"1..*\"-->\"0..1\"Konto"},
        // a class name ending in "o" is no aggregation
        {"classDiagram\n  Foo--Bar\n  Zoo<|--Tier", "Foo[|] Bar[|] Zoo[|] Tier[|] Foo--Bar Zoo<|--Tier"},
        {"classDiagram\n  class A { +x }\n  note for A \"eins\\nzwei\"\n  note \"frei\"\n  direction LR",
         "A[+x;|] note A:eins\nzwei note -:frei"},
        {"classDiagram\n  namespace Tiere {\n    class Hund\n  }\n  click Hund href \"http://x\"\n  Hund --> Katze",
         "Hund[|] Katze[|] Hund-->Katze"},
    };
    for (const auto& c : cases) {
        auto d = parse_class_diagram(source_lines(c.source));
        ASSERT_TRUE(d.ok()) << c.source << " → " << d.error();
        EXPECT_EQ(summary(*d), c.expected) << c.source;
    }
}

// Writes entities with their attributes, then relations in the notation of the source. Keys and
// comments appear only when present, so "string marke;" also shows that both are empty.
std::string summary(const ErDiagram& d) {
    std::string s;
    for (const auto& e : d.entities) {
        if (!s.empty()) s += ' ';
        s += e.name + "[";
        for (const auto& a : e.attributes)
            s += a.type + " " + a.name + (a.keys.empty() ? "" : " " + a.keys) + (a.comment.empty() ? "" : " '" + a.comment + "'") + ";";
        s += "]";
    }
    // The left and right marks of a cardinality are mirror images, indexed by its enum value: 3
    // gives "}o" on the left and "o{" on the right. Both arrays must keep the order of the enum.
    const char* l[] = {"||", "|o", "}|", "}o"};
    const char* r[] = {"||", "o|", "|{", "o{"};
    for (const auto& rel : d.relations)
        s += " " + d.entities[rel.from].name + l[static_cast<int>(rel.from_card)] + (rel.identifying ? "--" : "..") +
             r[static_cast<int>(rel.to_card)] + d.entities[rel.to].name + ":" + rel.label;
    return s;
}

// Quotes around labels and comments must be gone from the model, several keys stay one text ("PK,
// FK"), and an entity without any relation is still listed. The hyphen in NAMED-ENTITY must not be
// taken for the start of a relation line.
TEST(ErParser, EntitiesAttributesAndRelations) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"erDiagram\n  KUNDE ||--o{ BESTELLUNG : gibt\n  BESTELLUNG ||--|{ POSITION : enthält\n  KUNDE }|..|{ ADRESSE : nutzt\n  A |o--o| B : \"ist verbunden mit\"",
         "KUNDE[] BESTELLUNG[] POSITION[] ADRESSE[] A[] B[] KUNDE||--o{BESTELLUNG:gibt BESTELLUNG||--|{POSITION:enthält "
         "KUNDE}|..|{ADRESSE:nutzt A|o--o|B:ist verbunden mit"},
        {"erDiagram\n  AUTO {\n    string kennzeichen PK \"amtlich\"\n    string marke\n    int halter_id FK\n    int nr PK, FK\n  }",
         "AUTO[string kennzeichen PK 'amtlich';string marke;int halter_id FK;int nr PK, FK;]"},
        {"erDiagram\n  NAMED-ENTITY }o--|| other_one : hat\n  EINZELN", "NAMED-ENTITY[] other_one[] EINZELN[] NAMED-ENTITY}o--||other_one:hat"},
    };
    for (const auto& c : cases) {
        auto d = parse_er_diagram(source_lines(c.source));
        ASSERT_TRUE(d.ok()) << c.source << " → " << d.error();
        EXPECT_EQ(summary(*d), c.expected) << c.source;
    }
}

// --- gantt ---

std::int64_t date(const char* s) { return *parse_gantt_date(s, "YYYY-MM-DD"); }
// Gantt times count milliseconds from 1970-01-01 00:00 UTC, so 1970-01-02 is exactly one kDayMs.
// The 64-bit type matters: one day has 86400000 ms, and 25 days already overflow 32 bits.
constexpr std::int64_t kHourMs = 3600 * 1000, kDayMs = 24 * kHourMs;

TEST(GanttTimes, DatesDurationsAndAxisFormats) {
    EXPECT_EQ(parse_gantt_date("1970-01-02", "YYYY-MM-DD"), kDayMs);
    // 2024 is a leap year, so February 29 exists and lies one day before March 1.
    EXPECT_EQ(parse_gantt_date("2024-02-29", "YYYY-MM-DD"), date("2024-03-01") - kDayMs);
    EXPECT_EQ(parse_gantt_date("29.02.2024 13:05", "DD.MM.YYYY HH:mm"), date("2024-02-29") + 13 * kHourMs + 5 * 60000);
    EXPECT_EQ(parse_gantt_date("3.1.24", "D.M.YY"), date("2024-01-03"));
    // "X" reads seconds, with an optional fraction, and "x" reads milliseconds; both give the same
    // unit in the end.
    EXPECT_EQ(parse_gantt_date("1700000000", "X"), 1700000000LL * 1000);
    EXPECT_EQ(parse_gantt_date("1410715640.579", "X"), 1410715640579LL);
    EXPECT_EQ(parse_gantt_date("1410715640579", "x"), 1410715640579LL);
    EXPECT_EQ(parse_gantt_date("March 5th 2024 3:07 pm", "MMMM Do YYYY h:mm a"), date("2024-03-05") + 15 * kHourMs + 7 * 60000);
    // Text in square brackets is literal, so the first Q is matched as it stands and the second
    // reads the quarter. Quarter 3 starts in July.
    EXPECT_EQ(parse_gantt_date("2024 Q3", "YYYY [Q]Q"), date("2024-07-01"));
    // Day 60 of 2024 is February 29, as January has 31 days and 31 + 29 = 60.
    EXPECT_EQ(parse_gantt_date("2024-060", "YYYY-DDDD"), date("2024-02-29"));
    // Without date fields the day falls back to 1970-01-01, which leaves the time of day alone: 12
    // hours plus 1.5 seconds.
    EXPECT_EQ(parse_gantt_date("12:00:01.5", "HH:mm:ss.S"), 12 * kHourMs + 1500);
    // Rejected are a month or day that does not exist, a two-digit year for YYYY, trailing text,
    // empty input and a year with five digits. The result then holds no value.
    for (const char* bad : {"2024-13-01", "2024-02-30", "24-01-01", "2024-01-01x", "", "10000-01-01"})
        EXPECT_FALSE(parse_gantt_date(bad, "YYYY-MM-DD")) << bad;
    EXPECT_EQ(parse_gantt_duration("3d"), 3 * kDayMs);
    EXPECT_EQ(parse_gantt_duration("2w"), 14 * kDayMs);
    EXPECT_EQ(parse_gantt_duration("12h"), 12 * kHourMs);
    EXPECT_EQ(parse_gantt_duration("1.5d"), 36 * kHourMs);
    EXPECT_EQ(parse_gantt_duration("30m"), 1800000);
    EXPECT_EQ(parse_gantt_duration("500ms"), 500);
    // Zero is a valid length, which milestones use, and must stay distinct from "no duration".
    EXPECT_EQ(parse_gantt_duration("0d"), 0);
    // months and years are calendar lengths from the start
    EXPECT_EQ(parse_gantt_duration("1M", date("2024-01-31")), date("2024-02-29") - date("2024-01-31"));
    // The year from 2023-03-01 runs to 2024-03-01 and contains February 29, hence 366 days.
    EXPECT_EQ(parse_gantt_duration("1y", date("2023-03-01")), 366 * kDayMs);
    // Number and unit are both required, and signs and other words are refused. The last two are
    // well formed but far too large, so they must fail instead of overflowing.
    for (const char* bad : {"d", "3", "3x", "-3d", "after a", "99999999999999d", "20000y"})
        EXPECT_FALSE(parse_gantt_duration(bad)) << bad;

    // Tuesday, 2024-03-05 09:07:42.007. One-digit day, month and hour make padding visible, and
    // the 7 ms show whether fractions keep their leading zeros.
    std::int64_t t = date("2024-03-05") + 9 * kHourMs + 7 * 60000 + 42 * 1000 + 7;
    struct Case {
        const char* format;
        const char* expected;
    } formats[] = {
        {"%Y-%m-%d", "2024-03-05"},   {"%d.%m.%y %H:%M", "05.03.24 09:07"}, {"%e %b, %a", " 5 Mar, Tue"},
        {"%j %%", "065 %"},           {"%B %A", "March Tuesday"},          {"%I %p", "09 AM"},
        {"%S.%L", "42.007"},          {"%s", "1709629662"},                {"%Q", "1709629662007"},
        {"%w %u", "2 2"},             {"%U %W %V", "09 10 10"},            {"%G %g", "2024 24"},
        {"%q", "1"},                  {"%-d.%-m.", "5.3."},                {"%_d|%_H", " 5| 9"},
        {"%x", "03/05/2024"},         {"%X", "09:07:42"},                  {"%c", "Tue Mar  5 09:07:42 2024"},
        {"%Z", "+0000"},              {"%f", "007000"},                    {"%k", "%k"},
    };
    // "%-d" drops the padding and "%_d" pads with a space; the unknown "%k" is left as it is. The
    // week numbers differ because 2024 starts on a Monday: Monday weeks count from January 1 and
    // reach 10, while the first Sunday week begins on January 7 and gives 09.
    for (const auto& f : formats) EXPECT_EQ(format_gantt_time(t, f.format), f.expected) << f.format;
    // Times before 1970 are negative, here -86400000 ms, and must still yield the right date and
    // weekday.
    EXPECT_EQ(format_gantt_time(date("1969-12-31"), "%Y-%m-%d %A"), "1969-12-31 Wednesday");
    EXPECT_EQ(format_gantt_time(date("9999-12-31"), "%Y-%m-%d"), "9999-12-31");
}

// Starts may depend on tasks further down: "Schreiben" waits for a2 and zz, zz lasts until m1, and
// m1 comes before zz. Resolving tasks strictly line by line would not be enough.
TEST(GanttParser, TasksSectionsTagsAndStarts) {
    auto g = parse_gantt(source_lines(
        "gantt\n"
        "  title Plan\n"
        "  dateFormat YYYY-MM-DD\n"
        "  axisFormat %d.%m\n"
        "  erste : 2024-01-01, 2d\n"
        "  section Planung\n"
        "  Recherche :done, a1, 2024-01-03, 7d\n"
        "  Entwurf :active, a2, after a1, 1w\n"
        "  section Umsetzung\n"
        "  Schreiben :crit, done, b1, after a2 zz, 10d\n"
        "  Folgt : 3d\n"
        "  Bis : 2024-02-10, 2024-02-12\n"
        "  Meilenstein :milestone, m1, 2024-02-20, 0d\n"
        "  z : zz, 2024-01-30, until m1\n"
        "  Linie : vert, 2024-01-15, 1d"));
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(g->title, "Plan");
    EXPECT_EQ(g->axis_format, "%d.%m");
    ASSERT_EQ(g->sections, (std::vector<std::string>{"Planung", "Umsetzung"}));
    ASSERT_EQ(g->tasks.size(), 9u);
    const auto& t = g->tasks;
    // A task's section is an index into the list of sections; -1 stands for tasks written before
    // the first section.
    EXPECT_EQ(t[0].section, -1);
    EXPECT_EQ(t[0].end - t[0].start, 2 * kDayMs);
    EXPECT_TRUE(t[1].done);
    EXPECT_EQ(t[1].id, "a1");
    EXPECT_EQ(t[1].section, 0);
    EXPECT_TRUE(t[2].active);
    // a1 starts on January 3 and lasts 7 days, so its end, January 10, is the start of a2. Ends
    // are exclusive, which lets one task begin exactly where another stops.
    EXPECT_EQ(t[2].start, date("2024-01-10"));
    EXPECT_EQ(t[2].end, date("2024-01-17"));
    // "after" several tasks: the latest end, also of a task further down
    EXPECT_TRUE(t[3].crit && t[3].done);
    EXPECT_EQ(t[3].section, 1);
    EXPECT_EQ(t[7].start, date("2024-01-30"));
    EXPECT_EQ(t[7].end, date("2024-02-20"));  // until the milestone
    // a2 ends on January 17 and zz on February 20; the later one counts.
    EXPECT_EQ(t[3].start, date("2024-02-20"));
    EXPECT_EQ(t[4].start, t[3].end);  // no start: after the previous task
    EXPECT_EQ(t[5].end, date("2024-02-12"));
    EXPECT_TRUE(t[6].milestone);
    EXPECT_TRUE(t[8].vert);
}

// Excluded days lengthen a task by as many days as fall within it; explicit
// end dates stay; "weekend friday" moves the weekend; included dates win.
TEST(GanttParser, ExcludedDaysLengthenTasks) {
    // The first row traced: January 3, 4 and 5 count, the weekend of 6 and 7 is skipped, then 8 to
    // 11 complete the seven days, and the exclusive end is January 12. With "weekend friday" the
    // 5th and 6th are skipped instead, so Thursday and Sunday make up the two days.
    struct Case {
        const char* settings;
        const char* task;
        const char* start;
        const char* end;
    } cases[] = {
        {"excludes weekends", "a : 2024-01-03, 7d", "2024-01-03", "2024-01-12"},  // Wed + 7 working days
        {"excludes weekends", "a : 2024-01-06, 1d", "2024-01-06", "2024-01-09"},  // starts on a Saturday
        {"excludes weekends", "a : 2024-01-03, 2024-01-10", "2024-01-03", "2024-01-10"},
        {"excludes weekends\n  weekend friday", "a : 2024-01-04, 2d", "2024-01-04", "2024-01-08"},  // Thu, Sun
        {"excludes sunday, 2024-01-02", "a : 2024-01-01, 3d", "2024-01-01", "2024-01-05"},
        {"excludes monday tuesday", "a : 2024-01-05, 2d", "2024-01-05", "2024-01-07"},
        {"excludes weekends\n  includes 2024-01-06", "a : 2024-01-05, 2d", "2024-01-05", "2024-01-07"},
        {"excludes 2024-01-02", "a : 2024-01-01, 12h", "2024-01-01", "2024-01-01"},  // ends within the day
        {"inclusiveEndDates", "a : 2024-01-01, 2024-01-03", "2024-01-01", "2024-01-04"},
        {"excludes weekends", "a : 2024-01-01, 4w", "2024-01-01", "2024-02-08"},  // 28 working days
        {"excludes monday, tuesday, wednesday, thursday, friday, saturday, sunday", "a : 2024-01-01, 2d",
         "2024-01-01", "2024-01-03"},  // no day left: nothing excluded
    };
    for (const auto& c : cases) {
        // A settings text may hold several lines; it brings its own line break and indent, so that
        // each setting stands on a line of its own.
        std::string src = std::string("gantt\n  ") + c.settings + "\n  " + c.task;
        auto g = parse_gantt(source_lines(src));
        ASSERT_TRUE(g.ok()) << src << " → " << g.error();
        EXPECT_EQ(g->tasks[0].start, date(c.start)) << src;
        std::int64_t end = date(c.end);
        // The table gives ends as whole days, since date() reads no time. The one duration in
        // hours gets its 12 hours added here.
        if (std::string(c.task).ends_with("12h")) end += 12 * kHourMs;
        EXPECT_EQ(g->tasks[0].end, end) << src << " → " << format_gantt_time(g->tasks[0].end, "%Y-%m-%d %H:%M");
    }
}

// --- errors ---

TEST(DiagramTypeErrors, NameTheLineAndWhatWasExpected) {
    struct Case {
        const char* source;
        const char* part;
    } cases[] = {
        {"stateDiagram-v2\n  A --> \n", "Zeile 2: Zielzustand"},
        {"stateDiagram-v2\n  state X {\n  A --> B", "Zeile 3: „}“ erwartet (Zustand „X“ aus Zeile 2"},
        {"stateDiagram-v2\n  }", "Zeile 2: „}“ ohne"},
        {"stateDiagram-v2\n  note right of A\n  text", "Zeile 2: „end note“ erwartet"},
        {"stateDiagram-v2\n  note over A: x", "Zeile 2: „note left of“"},
        {"stateDiagram-v2\n  A -> B", "Zeile 2: Zustand, Übergang"},
        {"stateDiagram-v2\n  state x <<wolke>>", "Zeile 2: „<<choice>>“"},
        {"stateDiagram-v2\n  direction XY", "Zeile 2: Richtung"},
        {"classDiagram\n  class A {\n  +x", "Zeile 3: „}“ erwartet (Klasse „A“"},
        {"classDiagram\n  A <|-- ", "Zeile 2: Klassenname nach der Beziehung"},
        {"classDiagram\n  A <|-- B extra", "Zeile 2: „: Beschriftung“"},
        {"classDiagram\n  note for A text", "Zeile 2: Notiztext in Anführungszeichen"},
        {"classDiagram\n  A ?? B", "Zeile 2: Klasse, Beziehung"},
        {"erDiagram\n  A ||--x{ B : y", "Zeile 2: Beziehung wie „||--o{“"},
        {"erDiagram\n  A ||--o{ : y", "Zeile 2: Entität nach der Beziehung"},
        {"erDiagram\n  A {\n    string\n  }", "Zeile 3: Attribut „Typ Name“"},
        {"erDiagram\n  A {\n    string x PQ\n  }", "Zeile 3: Schlüssel PK, FK oder UK"},
        {"erDiagram\n  A {\n    string x", "„}“ erwartet (Entität „A“"},
        {"gantt\n  Aufgabe ohne Doppelpunkt", "Zeile 2: Aufgabe „Name : Angaben“"},
        {"gantt\n  dateFormat YYYY-MM-DD\n  a : 01.02.2024, 3d", "Zeile 3: Datum im Format „YYYY-MM-DD“"},
        {"gantt\n  a : 2024-01-01, drei Tage", "Zeile 2: Dauer wie „3d“"},
        {"gantt\n  a : x1, after nix, 3d", "Zeile 2: unbekannte Aufgabe „nix“"},
        {"gantt\n  a : 3d", "Zeile 2: Beginn"},
        {"gantt\n  a : p, after q, 1d\n  b : q, after p, 1d", "hängt im Kreis"},
        {"gantt\n  a : 9999-06-01, 365d", "Zeile 2: Datum außerhalb der Jahre 0 bis 9999"},
        {"gantt\n  excludes dienstags", "Zeile 2: Datum, Wochentag oder „weekends“"},
        {"gantt\n  a : a, 2024-01-01, until a", "hängt im Kreis"},
    };
    for (const auto& c : cases) {
        // Going through render_mermaid instead of the single parsers also checks that the header
        // picks the right parser and that its error text arrives unchanged at the caller.
        auto r = render_mermaid(c.source, light(), 1);
        ASSERT_FALSE(r.ok()) << c.source;
        EXPECT_NE(r.error().find(c.part), std::string::npos) << c.source << " → " << r.error();
    }
}

TEST(DiagramTypeSvg, TextIsEscapedAndNothingExternalIsReferenced) {
    // Uses single quotes only, so that it can sit inside double-quoted labels without ending them,
    // and contains "<", ">" and "'", which must all come out escaped.
    const std::string evil = "<image href='/etc/passwd'/>";
    const std::string sources[] = {
        "stateDiagram-v2\n  state \"" + evil + "\" as a\n  a --> b : " + evil + "\n  note right of a : " + evil +
            "\n  state c {\n  b\n  }\n  state \"" + evil + "\" as c",
        "classDiagram\n  class A {\n    +" + evil + "\n  }\n  A \"" + evil + "\" --> B : " + evil + "\n  note for A \"" + evil + "\"",
        "erDiagram\n  A ||--o{ B : \"" + evil + "\"\n  A {\n    string x PK \"" + evil + "\"\n  }",
        "gantt\n  title " + evil + "\n  section " + evil + "\n  " + evil + " : 2024-01-01, 3d",
    };
    for (const auto& src : sources) {
        auto svg = mermaid_to_svg(src, mermaid_default_theme());
        ASSERT_TRUE(svg.ok()) << src << " → " << svg.error();
        EXPECT_EQ(svg->find("<image"), std::string::npos) << src;
        // The escaped text does contain " href=", but followed by "&apos;", so only a real
        // attribute with a double quote would match.
        EXPECT_EQ(svg->find(" href=\""), std::string::npos) << src;
        // Shows that the text really was drawn. Without this, the two checks above would also pass
        // if the label had simply been dropped.
        EXPECT_NE(svg->find("&lt;image href=&apos;/etc/passwd&apos;/&gt;"), std::string::npos) << src;
        auto img = render_mermaid(src, light(), 1);
        EXPECT_TRUE(img.ok()) << img.error();
    }
}

// --- layout features the state diagrams use ---

TEST(GraphLayout, EdgeToAClusterEndsAtItsFrame) {
    LayoutGraph g;
    // The last value of a node is the index of its cluster, with -1 for none: node 0 stands
    // outside, nodes 1 and 2 inside cluster 0.
    g.nodes = {{60, 40, LayoutShape::Box, -1}, {60, 40, LayoutShape::Box, 0}, {60, 40, LayoutShape::Box, 0}};
    g.clusters = {{-1, 40, 20}};
    LayoutEdge e;
    e.from = 0;
    e.to = 1;
    // The edge still names node 1 as its target, but with a head cluster its line has to stop at
    // the frame of that cluster.
    e.head_cluster = 0;
    g.edges = {e, LayoutEdge{1, 2}};
    auto pl = layout_graph(g);
    ASSERT_TRUE(pl.ok()) << pl.error();
    const ClusterPlace& c = pl->clusters[0];
    Point end = pl->edges[0].points.back();
    EXPECT_NEAR(end.y, c.y, 2.0);  // on the frame's top side …
    // Places give the centre of a node and y grows downwards, so the centre minus half the height
    // is its top side.
    EXPECT_GT(pl->nodes[1].cy - pl->nodes[1].height / 2, end.y + 10);  // … well above the node inside
}

// The direction of a same-rank edge decides the side: the target lies to the right of the source.
// A note on the left is therefore the source of its edge, one on the right the target.
TEST(GraphLayout, SameRankEdgesPutNotesBesideTheirState) {
    LayoutGraph g;
    g.nodes = {{60, 40, LayoutShape::Box, -1}, {60, 40, LayoutShape::Box, -1}, {80, 30, LayoutShape::Box, -1},
               {80, 30, LayoutShape::Box, -1}};
    LayoutEdge right;
    right.from = 1;
    right.to = 2;
    right.same_rank = true;
    LayoutEdge left;
    left.from = 3;
    left.to = 1;
    left.same_rank = true;
    g.edges = {LayoutEdge{0, 1}, right, left};
    auto pl = layout_graph(g);
    ASSERT_TRUE(pl.ok()) << pl.error();
    // Nodes of one rank share the same centre height although the notes are 30 high and the states
    // 40.
    EXPECT_DOUBLE_EQ(pl->nodes[2].cy, pl->nodes[1].cy);
    EXPECT_DOUBLE_EQ(pl->nodes[3].cy, pl->nodes[1].cy);
    EXPECT_GT(pl->nodes[2].cx, pl->nodes[1].cx);
    EXPECT_LT(pl->nodes[3].cx, pl->nodes[1].cx);
}

// Only the dark flag changes between the two runs, the colours stay the same. The size limits
// catch samples that parse but draw next to nothing.
TEST(DiagramTypeRender, EveryGallerySampleRendersInBothThemes) {
    for (const auto& s : samples::gallery()) {
        for (bool dark : {false, true}) {
            MermaidColors c = light();
            c.dark = dark;
            auto r = render_mermaid(s.source, c, 2);
            ASSERT_TRUE(r.ok()) << s.name << ": " << r.error();
            EXPECT_GT(r->svg_width, 80) << s.name;
            EXPECT_GT(r->svg_height, 80) << s.name;
        }
    }
}

}  // namespace
}  // namespace qv
