// Journeys, timelines and quadrant charts: parsers (source → model), their
// error texts and where the drawings put things; for all four chart kinds
// (with mindmaps) escaping and the limits on hostile sources.
#include <gtest/gtest.h>

#include <string>

#include "hostile_svg.hpp"
#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/journey.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/quadrant.hpp"
#include "editor/mermaid/timeline.hpp"
#include "svg_probe.hpp"

namespace qv {
namespace {

using hostile::evil;

// Each chart kind is driven through one of two doors. Parser tests call parse_journey,
// parse_timeline or parse_quadrant on source_lines and flatten the model into one string with an
// overload of summary, so a whole case compares in one line. Error, drawing and limit tests go
// through mermaid_to_svg and search its error text, or read element attributes back out of the
// SVG. The last tests feed marked text and oversized sources, mindmaps included, through the same
// calls. Tests share no mutable state and can run in any order.
MermaidColors light() { return {{255, 255, 255, 255}, {0x20, 0x20, 0x20, 255}, {0, 0, 255, 255}, false}; }

// Runs the whole path from source to SVG, so it also proves that a parser's error reaches the
// caller. `part` is searched as a substring, which lets a test give just the start of a message. A
// failed ASSERT leaves this helper and not the calling test, so the calls after it still run.
void expect_error(const std::string& source, const std::string& part) {
    auto r = mermaid_to_svg(source, mermaid_default_theme());
    ASSERT_FALSE(r.ok()) << source;
    EXPECT_NE(r.error().find(part), std::string::npos) << source << " → " << r.error();
}

// --- journey ---

std::string summary(const Journey& j) {
    // Flattens a journey to "title | section/task=score(actors)", for example "My working day | Go
    // to work/Make tea=5(Me)". A changed separator here changes the expected strings of the parser
    // test.
    std::string s = j.title + " |";
    for (const auto& t : j.tasks) {
        // A negative section index means that the task came before the first section, shown as
        // "-". The sign has to be tested before the cast, since -1 as size_t would index far past
        // the end.
        s += " " + (t.section < 0 ? std::string("-") : j.sections[static_cast<std::size_t>(t.section)]) + "/" + t.name +
             "=" + std::to_string(t.score) + "(";
        // Tasks store indices into j.actors, not names, so one actor shared by several tasks
        // resolves to the same entry.
        for (std::size_t k = 0; k < t.actors.size(); ++k) s += (k ? "," : "") + j.actors[t.actors[k]];
        s += ")";
    }
    return s;
}

// A trailing colon, as in "Arbeit:3:", gives an empty actor list, and a trailing comma adds no
// empty actor. accTitle does not count as the title, so that summary starts with " |".
TEST(JourneyParser, SectionsTasksScoresAndActors) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"journey\n  title My working day\n  section Go to work\n    Make tea: 5: Me\n    Do work: 1: Me, Cat\n"
         "  section Go home\n    Sit down: 5: Me",
         "My working day | Go to work/Make tea=5(Me) Go to work/Do work=1(Me,Cat) Go home/Sit down=5(Me)"},
        // a task before any section and one without actors
        {"journey\n  Aufstehen: 2\n  section Tag\n  Arbeit:3:", " | -/Aufstehen=2() Tag/Arbeit=3()"},
        // actors are trimmed and named once per task
        {"journey\n  accTitle: Ein Tag\n  section A\n    T: 4: Ich , Du,Ich,\n    U: 3: Du", " | A/T=4(Ich,Du) A/U=3(Du)"},
    };
    for (const auto& c : cases) {
        auto j = parse_journey(source_lines(c.source));
        ASSERT_TRUE(j.ok()) << c.source << " → " << j.error();
        EXPECT_EQ(summary(*j), c.expected) << c.source;
    }
}

TEST(JourneyParser, ErrorsNameTheLine) {
    expect_error("journey\n  Kaffee: 6: Ich", "Zeile 2: Wertung 1 bis 5 erwartet, gefunden „6“");
    expect_error("journey\n  Kaffee: 0", "Zeile 2: Wertung");
    expect_error("journey\n\n  Kaffee: 2.5: Ich", "Zeile 3: Wertung");
    expect_error("journey\n  Kaffee: gut: Ich", "Zeile 2: Wertung");
    expect_error("journey\n  title T\n  Kaffee 5 Ich", "Zeile 3: Aufgabe „Name: Wertung: Beteiligte“");
}

TEST(JourneyDrawing, FacesSitHigherForBetterScoresAndActorsKeepTheirColours) {
    auto svg = mermaid_to_svg("journey\n  section S\n    Gut: 5: Ich\n    Mittel: 3: Ich, Katze\n    Schlecht: 1: Katze",
                              mermaid_default_theme());
    ASSERT_TRUE(svg.ok()) << svg.error();
    // Radius 15 tells the faces from the smaller actor dots, so a changed face size must be
    // changed here as well. The faces have to arrive in task order, scores 5, 3 and 1; as y grows
    // downwards in SVG, the better score has the smaller cy.
    std::vector<double> faces;
    for (const auto& c : probe::elements(*svg, "circle"))
        if (probe::attr(c, "r") == "15") faces.push_back(probe::num(c, "cy"));
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_LT(faces[0], faces[1]);
    EXPECT_LT(faces[1], faces[2]);
    // one legend dot per actor plus one dot per actor of each task, in the actor's colour
    auto count = [&](const std::string& colour) {
        int n = 0;
        // The style must begin with the fill, and the semicolon ends the colour, so a colour that
        // is merely the start of a longer one is not counted. Each comparison adds 0 or 1.
        for (const auto& c : probe::elements(*svg, "circle")) n += probe::attr(c, "style").find("fill:" + colour + ";") == 0;
        return n;
    };
    const auto th = mermaid_default_theme();
    EXPECT_EQ(count(th.actor_colors[0]), 3);  // Ich: legend, Gut, Mittel
    EXPECT_EQ(count(th.actor_colors[1]), 3);  // Katze: legend, Mittel, Schlecht
}

// --- timeline ---

std::string summary(const Timeline& tl) {
    // The section is repeated in brackets before each of its periods, and events are joined by
    // "|". A period without events ends at its colon, as in "2002:".
    std::string s = tl.title + (tl.top_down ? " TD |" : " |");
    for (const auto& p : tl.periods) {
        s += " ";
        if (p.section >= 0) s += "[" + tl.sections[static_cast<std::size_t>(p.section)] + "]";
        s += p.text + ":";
        for (std::size_t k = 0; k < p.events.size(); ++k) s += (k ? "|" : "") + p.events[k];
    }
    return s;
}

// A line that starts with a colon adds its event to the period above, so Google joins 2004. A
// colon at the end of a line adds no empty event, <br> stays in the model as written, and LR gives
// the same result as no direction.
TEST(TimelineParser, PeriodsEventsAndSections) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"timeline\n  title Social Media\n  2002 : LinkedIn\n  2004 : Facebook\n       : Google\n  2005 : YouTube",
         "Social Media | 2002:LinkedIn 2004:Facebook|Google 2005:YouTube"},
        {"timeline\n  2004 : Facebook : Google : ", " | 2004:Facebook|Google"},
        // a colon inside a word belongs to the text
        {"timeline\n  10:30 : Frühstück : Zeitung 8:00 Uhr", " | 10:30:Frühstück|Zeitung 8:00 Uhr"},
        {"timeline\n  2002\n  section Neu\n  2010 : Pinterest<br>und mehr", " | 2002: [Neu]2010:Pinterest<br>und mehr"},
        {"timeline TD\n  title T\n  section A\n    x : y", "T TD | [A]x:y"},
        {"timeline LR\n  accTitle: Zeit\n  a : b", " | a:b"},
    };
    for (const auto& c : cases) {
        auto tl = parse_timeline(source_lines(c.source));
        ASSERT_TRUE(tl.ok()) << c.source << " → " << tl.error();
        EXPECT_EQ(summary(*tl), c.expected) << c.source;
    }
}

TEST(TimelineParser, ErrorsNameTheLine) {
    expect_error("timeline\n  : Ereignis ohne Zeit", "Zeile 2: Zeitabschnitt vor „:“ erwartet");
    expect_error("timeline XY\n  a : b", "Zeile 1: Richtung LR oder TD erwartet");
}

TEST(TimelineDrawing, ColoursFollowSectionsElsePeriods) {
    const auto th = mermaid_default_theme();
    auto colours_used = [&](const std::string& source, MermaidTheme t) {
        auto svg = mermaid_to_svg(source, t);
        EXPECT_TRUE(svg.ok()) << svg.error();
        // Builds a mask with one digit for each of the first four scale colours, "1" where the
        // picture fills something with it. Three periods without sections give "1110"; with a and
        // b in S and c in T two colours are enough, "1100"; with multicolour off everything uses
        // the first, "1000".
        std::string used;
        for (std::size_t i = 0; i < 4; ++i) used += svg->find("fill:" + th.scale_colors[i]) != std::string::npos ? '1' : '0';
        return used;
    };
    const std::string periods = "timeline\n  a : 1\n  b : 2\n  c : 3";
    EXPECT_EQ(colours_used(periods, th), "1110");
    EXPECT_EQ(colours_used("timeline\n  section S\n  a : 1\n  b : 2\n  section T\n  c : 3", th), "1100");
    MermaidTheme single = th;
    single.timeline_multicolor = false;
    EXPECT_EQ(colours_used(periods, single), "1000");
}

TEST(TimelineDrawing, LongEventsWrapIntoTheirBoxes) {
    auto svg = mermaid_to_svg("timeline\n  2002 : Ein sehr langer Text über ein Ereignis, das viele Zeilen braucht, um "
                              "ganz lesbar zu sein",
                              mermaid_default_theme());
    ASSERT_TRUE(svg.ok()) << svg.error();
    EXPECT_GE(probe::elements(*svg, "text").size(), 5u);  // the period and at least four event lines
    EXPECT_TRUE(probe::text_element(*svg, "ganz lesbar zu sein").empty());
}

// --- quadrant chart ---

std::string summary(const QuadrantChart& q) {
    // The layout is title, x ends, y ends, four quadrant texts, then the points. A missing text
    // leaves its place empty, so a bare chart reads "|x:>|y:>|q:,,,".
    std::string s = q.title + "|x:" + q.x_left + ">" + q.x_right + "|y:" + q.y_bottom + ">" + q.y_top + "|q:";
    for (int i = 0; i < 4; ++i) s += (i ? "," : "") + q.quadrants[i];
    for (const auto& p : q.points) {
        // The buffer serves twice: the coordinates are appended to s before the style numbers
        // overwrite it. %g yields at most 13 characters for a double, so two of them with
        // separators fit easily, and it prints 0.0 as "0".
        char buf[64];
        std::snprintf(buf, sizeof buf, "@%g,%g", p.x, p.y);
        s += " " + p.label + buf + (p.class_name.empty() ? "" : "{" + p.class_name + "}");
        // Unset texts are empty and unset numbers negative, so 0 counts as a given value. Once one
        // field is set all four are printed: a lone radius of 12 appears as "[,,12,-1]".
        if (!p.style.fill.empty() || !p.style.stroke.empty() || p.style.radius >= 0 || p.style.stroke_width >= 0) {
            std::snprintf(buf, sizeof buf, "%g,%g", p.style.radius, p.style.stroke_width);
            s += "[" + p.style.fill + "," + p.style.stroke + "," + buf + "]";
        }
    }
    return s;
}

// A single axis text goes to the left or bottom end and leaves the other end empty. Style settings
// may come in any order, "5px" is read as 5, and a point keeps its class name even when no
// classDef defines it.
TEST(QuadrantParser, AxesQuadrantsPointsAndStyles) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"quadrantChart\n  title Reach\n  x-axis Low Reach --> High Reach\n  y-axis Low --> High\n  quadrant-1 Expand\n"
         "  quadrant-2 Promote\n  quadrant-3 Re-evaluate\n  quadrant-4 Improve\n  Campaign A: [0.3, 0.6]",
         "Reach|x:Low Reach>High Reach|y:Low>High|q:Expand,Promote,Re-evaluate,Improve Campaign A@0.3,0.6"},
        // one text per axis, quoted texts
        {"quadrantChart\n  x-axis Nur links\n  y-axis \"Wichtig ❤\"", "|x:Nur links>|y:Wichtig ❤>|q:,,,"},
        {"quadrantChart\n  A: [0.9, 0.0] radius: 12\n  B:::c1: [0.8, 0.1] color: #ff3300, radius: 10\n"
         "  C: [1, 1] radius: 25, color: #00ff33, stroke-color: #10f0f0, stroke-width: 5px",
         "|x:>|y:>|q:,,, A@0.9,0[,,12,-1] B@0.8,0.1{c1}[#ff3300,,10,-1] C@1,1[#00ff33,#10f0f0,25,5]"},
    };
    for (const auto& c : cases) {
        auto q = parse_quadrant(source_lines(c.source));
        ASSERT_TRUE(q.ok()) << c.source << " → " << q.error();
        EXPECT_EQ(summary(*q), c.expected) << c.source;
    }
}

// The classDef stands after the points that name it, so the class can't be merged while a point is
// being read; resolved_style looks it up afterwards. Each field is decided on its own: A keeps its
// fill #111111 yet takes stroke, radius and width from k.
TEST(QuadrantParser, PointStylesComeFromThePointThenItsClassThenTheTheme) {
    auto q = parse_quadrant(source_lines(
        "quadrantChart\n  A:::k: [0.1, 0.1] color: #111111\n  B:::k: [0.2, 0.2]\n  C: [0.3, 0.3]\n"
        "  classDef k color: #222222, radius : 10, stroke-color: #333333, stroke-width: 4px"));
    ASSERT_TRUE(q.ok()) << q.error();
    // These values differ from those of the class and of point A, so a wrong result shows which
    // level it came from.
    const PointStyle theme{"#999999", "#888888", 5, 0};
    struct Case {
        std::size_t point;
        const char* fill;
        const char* stroke;
        double radius, stroke_width;
    } cases[] = {
        {0, "#111111", "#333333", 10, 4},
        {1, "#222222", "#333333", 10, 4},
        {2, "#999999", "#888888", 5, 0},
    };
    for (const auto& c : cases) {
        PointStyle s = resolved_style(*q, q->points[c.point], theme);
        EXPECT_EQ(s.fill, c.fill) << c.point;
        EXPECT_EQ(s.stroke, c.stroke) << c.point;
        EXPECT_EQ(s.radius, c.radius) << c.point;
        EXPECT_EQ(s.stroke_width, c.stroke_width) << c.point;
    }
}

// A missing coordinate and one out of range share the same message. "stroke" is unknown because
// the key is "stroke-color", and classDef refuses unknown keys just as points do.
TEST(QuadrantParser, ErrorsNameTheLine) {
    expect_error("quadrantChart\n  A: [1.2, 0.5]", "Zeile 2: Koordinaten „[x, y]“ zwischen 0 und 1 erwartet");
    expect_error("quadrantChart\n  A: [0.5]", "Zeile 2: Koordinaten");
    expect_error("quadrantChart\n  title T\n  A: [0.5, 0.5] color: url(#x)", "Zeile 3: Farbe erwartet");
    expect_error("quadrantChart\n  A: [0.5, 0.5] radius: 500", "Zeile 2: Zahl von 0 bis 100");
    expect_error("quadrantChart\n  A: [0.5, 0.5] size: 3", "Zeile 2: unbekannte Stilangabe „size“");
    expect_error("quadrantChart\n  classDef k stroke: 3", "Zeile 2: unbekannte Stilangabe");
    expect_error("quadrantChart\n  Punkt ohne Klammern", "Zeile 2: Punkt „Name: [x, y]“");
}

TEST(QuadrantDrawing, PointsSitAtTheirCoordinatesAndTheXAxisMovesBelowThem) {
    const auto th = mermaid_default_theme();
    // The frame is recognised by its stroke width of 2, and the first match wins. An empty string
    // means that no frame was found, which the test checks before reading numbers from it.
    auto border = [&](const std::string& svg) {
        for (const auto& r : probe::elements(svg, "rect"))
            if (probe::attr(r, "style").find("stroke-width:2") != std::string::npos) return r;
        return std::string();
    };
    auto with = mermaid_to_svg("quadrantChart\n  x-axis Links --> Rechts\n  y-axis Unten --> Oben\n  Mitte: [0.5, 0.5]\n"
                               "  Ecke: [0, 0]\n  Oben rechts: [1, 1]",
                               th);
    ASSERT_TRUE(with.ok()) << with.error();
    const std::string b = border(*with);
    ASSERT_FALSE(b.empty());
    const double x0 = probe::num(b, "x"), y0 = probe::num(b, "y"), w = probe::num(b, "width"), h = probe::num(b, "height");
    auto circles = probe::elements(*with, "circle");
    ASSERT_EQ(circles.size(), 3u);
    // A point [x, y] belongs at x0 + x·w and y0 + (1 − y)·h, as the chart's y runs upwards and
    // SVG's downwards. So [0, 0] is the lower left corner of the frame and [1, 1] the upper right.
    const double expected[3][2] = {{x0 + w / 2, y0 + h / 2}, {x0, y0 + h}, {x0 + w, y0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(probe::num(circles[static_cast<std::size_t>(i)], "cx"), expected[i][0], 0.01) << i;
        EXPECT_NEAR(probe::num(circles[static_cast<std::size_t>(i)], "cy"), expected[i][1], 0.01) << i;
    }
    EXPECT_GT(probe::num(probe::text_element(*with, "Links"), "y"), y0 + h);
    // Without points the x-axis label sits above the frame's top edge instead of below its bottom
    // edge.
    auto without = mermaid_to_svg("quadrantChart\n  x-axis Links --> Rechts\n  quadrant-1 Eins", th);
    ASSERT_TRUE(without.ok()) << without.error();
    EXPECT_LT(probe::num(probe::text_element(*without, "Links"), "y"), probe::num(border(*without), "y"));
}

// --- all four kinds ---

TEST(ChartKinds, TextIsEscapedAndNothingExternalIsReferenced) {
    // The text goes into titles, sections, names, events, actors, axes, quadrants and the
    // mindmap's icon. A new text field in one of these grammars needs a place here, or its
    // escaping goes untested.
    const std::string sources[] = {
        "journey\n  title " + evil + "\n  section " + evil + "\n    " + evil + ": 3: " + evil,
        "timeline\n  title " + evil + "\n  section " + evil + "\n    " + evil + " : " + evil,
        "timeline TD\n  section " + evil + "\n    " + evil + " : " + evil,
        "quadrantChart\n  title " + evil + "\n  x-axis " + evil + " --> " + evil + "\n  y-axis " + evil +
            "\n  quadrant-1 " + evil + "\n  " + evil + ": [0.5, 0.5]",
        "mindmap\n  root((" + evil + "))\n    " + evil + "\n    ::icon(" + evil + ")\n    b[\"" + evil + "\"]",
    };
    for (const auto& src : sources) hostile::expect_escaped_and_self_contained(src, light());
}

// `count` lines after the header, each with "#" replaced by its number.
std::string repeated(const std::string& head, const std::string& line, int count) {
    // Numbers start at 0, and only the first "#" of the line is replaced. `head` may itself span
    // several lines, which shifts the line number an error reports.
    std::string s = head + "\n";
    const std::size_t hash = line.find('#');
    for (int i = 0; i < count; ++i) {
        std::string l = line;
        if (hash != std::string::npos) l.replace(hash, 1, std::to_string(i));
        s += l + "\n";
    }
    return s;
}

TEST(ChartKinds, HostileSourcesStopAtTheirLimits) {
    struct Case {
        std::string source;
        const char* part;
    } cases[] = {
        {repeated("journey", "  Aufgabe #: 3: Ich", 501), "Zeile 502: zu viele Aufgaben (höchstens 500)"},
        {repeated("journey", "  Aufgabe: 3: Person #", 51), "Zeile 52: zu viele Beteiligte (höchstens 50)"},
        {repeated("timeline", "  Jahr # : Ereignis", 501), "Zeile 502: zu viele Zeitabschnitte"},
        {repeated("timeline\n  Jahr", "  : Ereignis #", 2001), "zu viele Ereignisse"},
        {repeated("quadrantChart", "  Punkt #: [0.5, 0.5] radius: 1", 1001), "zu viele Punkte"},
        {repeated("mindmap\n  Wurzel", "    Knoten #", 1000), "Zeile 1002: zu viele Knoten (höchstens 1000)"},
    };
    for (const auto& c : cases) {
        auto r = mermaid_to_svg(c.source, mermaid_default_theme());
        ASSERT_FALSE(r.ok()) << c.part;
        EXPECT_NE(r.error().find(c.part), std::string::npos) << r.error();
    }
    // a very long label is cut, and a mindmap as deep as the length limit allows still renders (shrunk to fit)
    auto long_label = mermaid_to_svg("timeline\n  " + std::string(40000, 'x') + " : y", mermaid_default_theme());
    ASSERT_TRUE(long_label.ok());
    // Half the label's 40000 characters, so the output can't hold the whole label.
    EXPECT_LT(long_label->size(), 20000u);
    std::string deep = "mindmap\n";
    // Each line is indented one space deeper than the last, making every node the child of the one
    // before, 300 levels in all. The indents alone add up to 44850 characters, which is why depth
    // is bound by the source length.
    for (int i = 0; i < 300; ++i) deep += std::string(static_cast<std::size_t>(i), ' ') + "n\n";
    auto img = render_mermaid(deep, light(), 2);
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_LE(img->width, 4096u);
}

}  // namespace
}  // namespace qv
