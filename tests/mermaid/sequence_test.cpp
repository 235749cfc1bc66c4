// Sequence diagrams as Mermaid's documentation writes them: participant
// types, aliases, boxes, creation and destruction, every arrow form, and
// frames, notes and self-messages placed inside the picture.
#include <gtest/gtest.h>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/sequence.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "editor/mermaid/theme.hpp"
#include "svg_scan.hpp"

namespace qv {
namespace {

// Flattens the parsed participants, in the order the parser lists them, into id=label:shape, with
// @ and the box index, + for created and - for destroyed added where they apply. C=C:box+- is thus
// a participant in no box that is both created and destroyed. A failed parse comes back as text
// starting with "error: ", so the table comparison shows the parser's message instead of reading
// an empty result.
std::string participants_of(const std::string& body) {
    auto d = parse_sequence(source_lines("sequenceDiagram\n" + body));
    if (!d) return "error: " + d.error();
    // Indexed by the number of the shape enumerator, so the names must stay in the enum's order;
    // an enumerator added or moved there needs the same change here.
    static const char* shapes[] = {"box", "actor", "boundary", "control", "entity", "database", "collections", "queue"};
    std::string s;
    for (const auto& p : d->participants) {
        if (!s.empty()) s += " ";
        s += p.id + "=" + p.label + ":" + shapes[static_cast<int>(p.shape)];
        // Index 0 is the first box, so only a negative index means that the participant stands
        // outside every box.
        if (p.box >= 0) s += "@" + std::to_string(p.box);
        if (p.created) s += "+";
        if (p.destroyed) s += "-";
    }
    return s;
}

// Whole summaries are compared, so an extra, missing or misplaced participant fails a case just as
// a wrong label does. The table also fixes the fallbacks: names that only appear in a message
// become plain boxes (Bob in the first case), and the unknown type "wolke" gives a box rather than
// an error.
TEST(SequenceParser, ParticipantTypesAliasesBoxesAndLifecycles) {
    struct Case {
        const char* body;
        const char* expected;
    } cases[] = {
        {"participant Alice@{ \"type\" : \"boundary\" }\nAlice->>Bob: x", "Alice=Alice:boundary Bob=Bob:box"},
        {"participant A@{ \"type\": \"control\" }", "A=A:control"},
        {"participant A@{ \"type\": \"entity\" }\nparticipant B@{ \"type\": \"collections\" }\nparticipant C@{ \"type\": \"queue\" }",
         "A=A:entity B=B:collections C=C:queue"},
        {"actor DB@{ \"type\": \"database\" } as User Database", "DB=User Database:database"},
        {"participant API@{ \"type\": \"boundary\", \"alias\": \"Public API\" }", "API=Public API:boundary"},
        // the alias after "as" wins over the inline one
        {"participant API@{ \"type\": \"boundary\", \"alias\": \"Internal\" } as External", "API=External:boundary"},
        {"participant A@{ \"type\": \"wolke\" }", "A=A:box"},
        {"participant A as Alice<br/>Johnson", "A=Alice<br/>Johnson:box"},
        {"box Purple Alice & John\nparticipant A\nparticipant J\nend\nbox Another Group\nparticipant B\nend\nA->>C: x",
         "A=A:box@0 J=J:box@0 B=B:box@1 C=C:box"},
        {"A->>B: x\ncreate participant C\nA->>C: hi\ncreate actor D as Donald\nC->>D: hi\ndestroy C\nA-xC: bye",
         "A=A:box B=B:box C=C:box+- D=Donald:actor+"},
    };
    for (const auto& c : cases) EXPECT_EQ(participants_of(c.body), c.expected) << c.body;

    // The summary shows only box indexes, so colours and labels are read directly here. The commas
    // inside rgba(...) belong to the colour, "transparent" leaves the colour empty, and the word
    // Aqua is a label after "transparent" but the colour when it stands alone.
    auto d = parse_sequence(source_lines(
        "sequenceDiagram\n box rgba(33,66,99,0.5) Gruppe\n participant A\n end\n box transparent Aqua\n participant B\n end\n"
        " box Aqua\n participant C\n end"));
    ASSERT_TRUE(d.ok()) << d.error();
    // Has to stop the test on failure, since the lines below index three boxes.
    ASSERT_EQ(d->boxes.size(), 3u);
    EXPECT_EQ(d->boxes[0].color, "rgba(33,66,99,0.5)");
    EXPECT_EQ(d->boxes[0].label, "Gruppe");
    EXPECT_EQ(d->boxes[1].color, "");
    EXPECT_EQ(d->boxes[1].label, "Aqua");
    EXPECT_EQ(d->boxes[2].color, "Aqua");
    EXPECT_EQ(d->boxes[2].label, "");
}

// from, to, line, head, where the head sits, central ends
std::string message_of(const std::string& line) {
    // Describes the first message among the items and skips items of other kinds. A line that
    // parses without giving a message yields "no message", which matches no expected text.
    auto d = parse_sequence(source_lines("sequenceDiagram\n" + line));
    if (!d) return "error: " + d.error();
    for (const auto& it : d->items) {
        if (it.kind != SeqItemKind::Message) continue;
        // Indexed by the head enumerator, so this list too has to keep the enum's order.
        static const char* heads[] = {"none", "arrow", "cross", "open", "half-top", "half-bottom", "stick-top", "stick-bottom"};
        // from and to are positions in the participant list, not ids, hence the lookup.
        std::string s = d->participants[it.from].id + ">" + d->participants[it.to].id + " " +
                        (it.dotted ? "dotted " : "solid ") + heads[static_cast<int>(it.head)];
        if (it.head_at_start) s += " reverse";
        if (it.both_ends) s += " both";
        if (it.central_from) s += " ()from";
        if (it.central_to) s += " ()to";
        if (it.activate_target) s += " +";
        if (it.deactivate_source) s += " -";
        // Nothing is put between the colon and the text, so ":t" for "A->B: t" also shows that the
        // parser drops the blank after the colon.
        return s + " :" + it.text;
    }
    return "no message";
}

// Names keep their written order even when the head sits at the left one: A/|-B is still A>B,
// marked "reverse". The same strokes mean different halves at each end: // is stick-bottom before
// the right name but stick-top after the left one. Backslashes are doubled for C++, so four in a
// literal are two in the diagram. The last cases fix that only the first colon ends the arrow
// part, and that #9829; and #infin; are decoded in the text.
TEST(SequenceParser, EveryArrowForm) {
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"A->B: t", "A>B solid none :t"},
        {"A-->B: t", "A>B dotted none :t"},
        {"A->>B: t", "A>B solid arrow :t"},
        {"A-->>B: t", "A>B dotted arrow :t"},
        {"A<<->>B: t", "A>B solid arrow both :t"},
        {"A<<-->>B: t", "A>B dotted arrow both :t"},
        {"A-xB: t", "A>B solid cross :t"},
        {"A--xB: t", "A>B dotted cross :t"},
        {"A-)B: t", "A>B solid open :t"},
        {"A--)B: t", "A>B dotted open :t"},
        {"A-|\\B: t", "A>B solid half-top :t"},
        {"A--|\\B: t", "A>B dotted half-top :t"},
        {"A-|/B: t", "A>B solid half-bottom :t"},
        {"A--|/B: t", "A>B dotted half-bottom :t"},
        {"A/|-B: t", "A>B solid half-top reverse :t"},
        {"A/|--B: t", "A>B dotted half-top reverse :t"},
        {"A\\|-B: t", "A>B solid half-bottom reverse :t"},
        {"A-\\\\B: t", "A>B solid stick-top :t"},
        {"A--//B: t", "A>B dotted stick-bottom :t"},
        {"A//-B: t", "A>B solid stick-top reverse :t"},
        {"A\\\\--B: t", "A>B dotted stick-bottom reverse :t"},
        // central connections never become part of a name
        {"Alice->>()John: Hello John", "Alice>John solid arrow ()to :Hello John"},
        {"Alice()->>John: How are you?", "Alice>John solid arrow ()from :How are you?"},
        {"John()->>()Alice: Great!", "John>Alice solid arrow ()from ()to :Great!"},
        {"Alice ->>+ John: Did you?", "Alice>John solid arrow + :Did you?"},
        {"John -->>- Alice: Yeah!", "John>Alice dotted arrow - :Yeah!"},
        {"A->>B: a: b", "A>B solid arrow :a: b"},
        {"B->>A: I #9829; you #infin; times more!", "B>A solid arrow :I ♥ you ∞ times more!"},
    };
    for (const auto& c : cases) EXPECT_EQ(message_of(c.line), c.expected) << c.line;
}

// Directives and messages share one item list in source order: item 0 is "autonumber 10 5", item 1
// the first message and item 2 "autonumber off". The second half checks that the drawer counts by
// the same values.
TEST(SequenceParser, AutonumberStartAndStep) {
    auto d = parse_sequence(source_lines("sequenceDiagram\n autonumber 10 5\n A->>B: x\n autonumber off\n A->>B: y"));
    ASSERT_TRUE(d.ok()) << d.error();
    ASSERT_EQ(d->items[0].kind, SeqItemKind::Autonumber);
    EXPECT_EQ(d->items[0].number, 10);
    EXPECT_EQ(d->items[0].step, 5);
    // Switching off is stored as an autonumber item with step 0.
    EXPECT_EQ(d->items[2].step, 0);
    auto svg = mermaid_to_svg("sequenceDiagram\n autonumber 10 5\n A->>B: x\n A->>B: y\n autonumber off\n A->>B: z",
                              mermaid_default_theme());
    ASSERT_TRUE(svg.ok()) << svg.error();
    EXPECT_NE(svg->find(">10</text>"), std::string::npos);
    EXPECT_NE(svg->find(">15</text>"), std::string::npos);
    // 20 would be the third message's number (10, 15, 20), but numbering is off by then.
    EXPECT_EQ(svg->find(">20</text>"), std::string::npos);
}

// The right edge of everything drawn, by rectangles and start-anchored texts.
double drawn_right(const std::string& svg, const MermaidTheme& th) {
    // Starting at 0 means that shapes lying wholly left of the origin do not count; the left edge
    // needs a check of its own.
    double right = 0;
    for (const auto& r : scan::rects(svg)) right = std::max(right, r.x + r.w);
    // A text element carries only its anchor point, so its extent has to be measured: one starting
    // at x 120 and 80 wide reaches 200. Texts anchored at the middle or end are passed over,
    // because x is not their left edge.
    for (const auto& t : scan::texts(svg))
        if (t.anchor == "start") right = std::max(right, t.x + text_width(th.font_family, t.content, th.font_size));
    return right;
}

// Each source puts something beyond the outermost participant: a note on the right or left, a
// self-message on the last one, or a title wider than the only column. The picture has to grow to
// hold it.
TEST(SequenceDraw, NotesSelfMessagesAndTitlesStayInsideThePicture) {
    const MermaidTheme th = mermaid_default_theme();
    const char* sources[] = {
        "sequenceDiagram\n participant John\n Note right of John: Text in note",
        "sequenceDiagram\n A->>B: x\n Note right of B: Eine recht lange Notiz rechts vom letzten Teilnehmer",
        "sequenceDiagram\n A->>B: x\n B->>B: Eine lange Nachricht an sich selbst, ganz rechts",
        "sequenceDiagram\n A->>B: x\n Note left of A: Eine recht lange Notiz links vom ersten Teilnehmer",
        "sequenceDiagram\n title Ein Titel, der viel breiter ist als der eine Teilnehmer darunter\n A->>A: x",
    };
    for (const char* src : sources) {
        auto svg = mermaid_to_svg(src, th);
        ASSERT_TRUE(svg.ok()) << svg.error();
        // Half a unit of slack keeps small differences between measured and written sizes from
        // failing a case.
        EXPECT_LE(drawn_right(*svg, th), scan::width(*svg) + 0.5) << src;
        // Covers the other side: a note left of the first participant must push the drawing to the
        // right rather than land at a negative x.
        for (const auto& r : scan::rects(*svg)) EXPECT_GE(r.x, 0) << src;
    }
}

// Frame outlines: not filled, drawn in the frame stroke.
std::vector<scan::Rect> frames(const std::string& svg) {
    // Frames are recognised by the start of their style alone, so the property order and the
    // default theme's stroke colour are part of the match. Properties after the stroke width may
    // vary. If the style changes, the list comes back empty and the size checks in the test below
    // fail.
    std::vector<scan::Rect> out;
    for (const auto& r : scan::rects(svg))
        if (r.style.starts_with("fill:none;stroke:#9370DB;stroke-width:2")) out.push_back(r);
    return out;
}

TEST(SequenceDraw, FramesHoldTheirTitlesSelfMessagesAndNestedFrames) {
    const MermaidTheme th = mermaid_default_theme();
    {  // a loop is as wide as its title and the self-message in it
        auto svg = mermaid_to_svg(
            "sequenceDiagram\n A->>B: x\n loop Ein sehr langer Titel für eine kurze Schleife\n B->>B: Eine lange Nachricht an sich selbst\n end",
            th);
        ASSERT_TRUE(svg.ok()) << svg.error();
        auto f = frames(*svg);
        ASSERT_EQ(f.size(), 1u);
        for (const auto& t : scan::texts(*svg)) {
            if (t.content.starts_with("[Ein sehr langer")) {
                // The title is centred on its x, so half its width lies on either side. It is
                // measured bold at size 14, not at the theme's font size; the numbers here must
                // follow if frame titles are drawn differently.
                double w = text_width(th.font_family, t.content, 14, true);
                EXPECT_GE(t.x - w / 2, f[0].x) << t.content;
                EXPECT_LE(t.x + w / 2, f[0].x + f[0].w) << t.content;
            }
            if (t.content.starts_with("Eine lange Nachricht")) {
                // A self-message is taken as starting at its x, so its whole width counts to the
                // right.
                EXPECT_LE(t.x + text_width(th.font_family, t.content, th.font_size), f[0].x + f[0].w);
            }
        }
    }
    {  // nested frames over the same participants keep apart on every side
        auto svg = mermaid_to_svg("sequenceDiagram\n par a\n A->>B: x\n par b\n A->>B: y\n end\n end", th);
        ASSERT_TRUE(svg.ok()) << svg.error();
        auto f = frames(*svg);
        ASSERT_EQ(f.size(), 2u);
        // Tells the frames apart by width, so the order in which they are written does not matter.
        // Were both equally wide, the left and right gaps would add up to 0 and at least one of
        // the checks below would fail.
        const auto& inner = f[0].w < f[1].w ? f[0] : f[1];
        const auto& outer = f[0].w < f[1].w ? f[1] : f[0];
        EXPECT_GE(inner.x - outer.x, 5);
        EXPECT_GE((outer.x + outer.w) - (inner.x + inner.w), 5);
        // y grows downwards in SVG, so this is the gap at the top and the next one the gap at the
        // bottom.
        EXPECT_GE(inner.y - outer.y, 5);
        EXPECT_GE((outer.y + outer.h) - (inner.y + inner.h), 5);
    }
}

// Valid colours have to reach the style exactly as written, blanks and ".1" included. The diagram
// must also still draw when a rect names something that is not a colour.
TEST(SequenceDraw, RectAndBoxColoursAreUsedAndChecked) {
    auto svg = mermaid_to_svg(
        "sequenceDiagram\n box Aqua Gruppe\n participant A\n end\n rect rgb(191, 223, 255)\n A->>B: x\n rect rgba(0, 0, 255, .1)\n"
        " A->>B: y\n end\n end\n rect url(#x)\n A->>B: z\n end",
        mermaid_default_theme());
    ASSERT_TRUE(svg.ok()) << svg.error();
    EXPECT_NE(svg->find("fill:rgb(191, 223, 255)"), std::string::npos);
    EXPECT_NE(svg->find("fill:rgba(0, 0, 255, .1)"), std::string::npos);
    EXPECT_NE(svg->find("fill:Aqua"), std::string::npos);
    // url(#x) is a reference, not a colour, and may not appear anywhere in the output; what is
    // drawn in its place is left open here.
    EXPECT_EQ(svg->find("url("), std::string::npos);
}

TEST(SequenceDraw, CreatedParticipantsStartAtTheirMessageAndDestroyedOnesEndWithACross) {
    auto svg = mermaid_to_svg("sequenceDiagram\n A->>B: x\n create participant C\n A->>C: hi\n destroy C\n A-xC: bye",
                              mermaid_default_theme());
    ASSERT_TRUE(svg.ok()) << svg.error();
    // Heights of the texts that read exactly "C". They stand for the participant's boxes, since
    // neither message text is "C".
    std::vector<double> c_boxes;
    for (const auto& t : scan::texts(*svg))
        if (t.content == "C") c_boxes.push_back(t.y);
    ASSERT_EQ(c_boxes.size(), 1u);  // no box at the bottom: it was destroyed
    // Takes the first "A" in the document as the label of the top box. The break matters: a later
    // "A", such as one at the bottom, would overwrite the height and spoil the comparison.
    double a_top = 0;
    for (const auto& t : scan::texts(*svg))
        if (t.content == "A") {
            a_top = t.y;
            break;
        }
    EXPECT_GT(c_boxes[0], a_top + 50);  // drawn where it is created, not at the top
}

}  // namespace
}  // namespace qv
