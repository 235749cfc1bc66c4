/*
 * Parses sequence diagram statements into participants and an ordered list of items, and draws
 * them as SVG. Columns come first: the widths of labels, messages and notes decide the horizontal
 * centres. Then one pass over the items moves a y position downwards, writing messages and notes
 * to a separate front layer while it records block frames and activation bars. Lifelines, frames,
 * bars and participant boxes are written once the final height is known, and the front layer is
 * put on top. The drawing relies on the parser having checked that blocks are properly opened and
 * closed.
 */
#include "editor/mermaid/sequence.hpp"

#include <algorithm>
#include <cmath>

#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// Finds a participant by id or adds it with the id as its label. The order of first mention is the
// order of the columns, and the returned index is what items refer to.
std::size_t participant(SequenceDiagram& d, std::string_view id) {
    for (std::size_t i = 0; i < d.participants.size(); ++i)
        if (d.participants[i].id == id) return i;
    d.participants.push_back({std::string(id), std::string(id), false});
    return d.participants.size() - 1;
}

struct ArrowTok {
    std::string_view text;
    SeqArrow arrow;
};
// The first match wins, so an arrow must stand before any shorter one it begins with: if --> came
// before -->>, the message A-->>B would get a target of >B.
const ArrowTok arrows[] = {
    {"-->>", SeqArrow::DottedArrow}, {"->>", SeqArrow::SolidArrow}, {"--x", SeqArrow::DottedCross},
    {"-x", SeqArrow::SolidCross},    {"--)", SeqArrow::DottedOpen},  {"-)", SeqArrow::SolidOpen},
    {"-->", SeqArrow::Dotted},       {"->", SeqArrow::Solid},
};

std::string message_text(std::string_view s) { return decode_entities(trim(s)); }

}  // namespace

Result<SequenceDiagram> parse_sequence(const std::vector<SourceLine>& lines) {
    SequenceDiagram d;
    // Number of open blocks. It goes up at a block start and down at end, and must be back at 0
    // after the last line.
    int depth = 0;
    // Starts at 1, so the first line is not read as a statement.
    for (std::size_t li = 1; li < lines.size(); ++li) {
        std::string_view t = lines[li].text;
        int n = lines[li].number;
        if (!t.empty() && t.back() == ';') t = trim(t.substr(0, t.size() - 1));
        std::size_t sp = t.find_first_of(" \t");
        std::string_view kw = t.substr(0, sp);
        std::string_view rest = sp == std::string_view::npos ? std::string_view{} : trim(t.substr(sp));
        if (kw == "autonumber") {
            d.autonumber = true;
            continue;
        }
        // The second test catches a title whose colon follows directly, since the first word then
        // includes the colon.
        if (kw == "title" || t.starts_with("title:")) {
            d.title = std::string(trim(t.substr(t.find_first_of(" :") + 1)));
            continue;
        }
        if (kw == "participant" || kw == "actor") {
            if (rest.empty()) return syntax_error(n, "Name nach „" + std::string(kw) + "“ erwartet");
            std::string_view id = rest, label = rest;
            // A as Alice gives the id A and the label Alice. Without the separator the text serves
            // as both.
            if (std::size_t as = rest.find(" as "); as != std::string_view::npos) {
                id = trim(rest.substr(0, as));
                label = trim(rest.substr(as + 4));
            }
            // A participant already mentioned in a message keeps its column and gets its label and
            // its figure here.
            std::size_t i = participant(d, id);
            d.participants[i].label = decode_entities(label);
            d.participants[i].actor = kw == "actor";
            continue;
        }
        // These statements are accepted but put nothing into the diagram.
        if (kw == "create" || kw == "destroy" || kw == "box" || kw == "links" || kw == "link" || kw == "properties" ||
            kw == "details")
            continue;
        if (kw == "activate" || kw == "deactivate") {
            if (rest.empty()) return syntax_error(n, "Teilnehmer nach „" + std::string(kw) + "“ erwartet");
            SeqItem it;
            it.kind = kw == "activate" ? SeqItemKind::Activate : SeqItemKind::Deactivate;
            it.from = it.to = participant(d, rest);
            d.items.push_back(it);
            continue;
        }
        if (kw == "loop" || kw == "alt" || kw == "opt" || kw == "par" || kw == "critical" || kw == "break" ||
            kw == "rect") {
            SeqItem it;
            it.kind = SeqItemKind::BlockStart;
            it.block = std::string(kw);
            // The rest of a rect line is dropped, so such a block has no caption.
            it.text = kw == "rect" ? std::string() : message_text(rest);
            d.items.push_back(it);
            ++depth;
            continue;
        }
        if (kw == "else" || kw == "and" || kw == "option") {
            // Guarantees that a block is open when the drawing adds a section to it.
            if (depth == 0) return syntax_error(n, "„" + std::string(kw) + "“ außerhalb eines Blocks");
            SeqItem it;
            it.kind = SeqItemKind::BlockElse;
            it.block = std::string(kw);
            it.text = message_text(rest);
            d.items.push_back(it);
            continue;
        }
        // Compares the whole line rather than its first word, so a message from a participant
        // whose name begins with end still gets through.
        if (t == "end") {
            if (depth == 0) return syntax_error(n, "„end“ ohne offenen Block");
            --depth;
            SeqItem it;
            it.kind = SeqItemKind::BlockEnd;
            d.items.push_back(it);
            continue;
        }
        if (kw == "Note" || kw == "note") {
            // The first colon ends the placement, so the note's text may hold further colons.
            std::size_t colon = rest.find(':');
            if (colon == std::string_view::npos) return syntax_error(n, "„:“ und Text der Notiz erwartet");
            std::string_view where = trim(rest.substr(0, colon));
            SeqItem it;
            it.kind = SeqItemKind::Note;
            it.text = message_text(rest.substr(colon + 1));
            std::string_view who;
            if (where.starts_with("left of ")) {
                it.place = NotePlace::LeftOf;
                who = trim(where.substr(8));
            } else if (where.starts_with("right of ")) {
                it.place = NotePlace::RightOf;
                who = trim(where.substr(9));
            } else if (where.starts_with("over ")) {
                it.place = NotePlace::Over;
                who = trim(where.substr(5));
            } else {
                return syntax_error(n, "„left of“, „right of“ oder „over“ erwartet");
            }
            std::size_t comma = who.find(',');
            it.from = participant(d, trim(who.substr(0, comma)));
            // One name makes both ends equal, and the drawing takes that as a note at a single
            // participant.
            it.to = comma == std::string_view::npos ? it.from : participant(d, trim(who.substr(comma + 1)));
            d.items.push_back(it);
            continue;
        }
        // A message: From ARROW [+|-]To: text
        std::size_t best = std::string_view::npos;
        const ArrowTok* tok = nullptr;
        // Finds the leftmost position where an arrow fits. It starts at 1 to leave room for a
        // sender, and a hyphen that begins no arrow is passed over.
        for (std::size_t p = 1; p < t.size() && !tok; ++p) {
            if (t[p] != '-') continue;
            for (const auto& a : arrows)
                if (t.substr(p).starts_with(a.text)) {
                    best = p;
                    tok = &a;
                    break;
                }
        }
        if (!tok) return syntax_error(n, "Nachricht wie „A->>B: Text“ erwartet, gefunden „" + std::string(t) + "“");
        std::string_view from = trim(t.substr(0, best));
        std::string_view after = t.substr(best + tok->text.size());
        // Searched behind the arrow. Without a colon the rest is the target and the text stays
        // empty.
        std::size_t colon = after.find(':');
        std::string_view to = trim(after.substr(0, colon));
        SeqItem it;
        it.kind = SeqItemKind::Message;
        it.arrow = tok->arrow;
        // In A->>+B the sign is part of the text after the arrow. Plus opens an activation on the
        // target, minus closes one on the sender, and the sign is removed before the name is
        // looked up.
        if (!to.empty() && (to.front() == '+' || to.front() == '-')) {
            (to.front() == '+' ? it.activate_target : it.deactivate_source) = true;
            to = trim(to.substr(1));
        }
        // Tested before the lookups, so no column with an empty name is added.
        if (from.empty() || to.empty()) return syntax_error(n, "Absender und Empfänger der Nachricht erwartet");
        it.from = participant(d, from);
        it.to = participant(d, to);
        it.text = colon == std::string_view::npos ? std::string() : message_text(after.substr(colon + 1));
        d.items.push_back(it);
    }
    if (depth != 0) return syntax_error(lines.back().number, "„end“ erwartet");
    return d;
}

namespace {

constexpr double kActorW = 150, kActorH = 65, kActorGap = 50, kMarginX = 50, kTop = 10;
constexpr double kLine = 19;  // message text line height

// A block's frame while it is being built and later drawn. top is set at its start and bottom at
// its end; lo and hi widen with the messages and notes inside.
struct Frame {
    std::string block, text;
    double top = 0, bottom = 0;
    std::vector<std::pair<double, std::string>> sections;  // y and condition of else / and
    // The start values leave min and max unaffected, so the first participant sets both. A lo
    // still at SIZE_MAX marks a block without messages or notes.
    std::size_t lo = SIZE_MAX, hi = 0;                     // participants inside
};

}  // namespace

Result<std::string> sequence_svg(const std::vector<SourceLine>& lines, const MermaidTheme& th) {
    auto parsed = parse_sequence(lines);
    if (!parsed) return Error{parsed.error()};
    const SequenceDiagram& d = *parsed;
    // Needs at least one source line, as the error takes its number from the first.
    if (d.participants.empty()) return syntax_error(lines[0].number, "mindestens ein Teilnehmer erwartet");
    const std::string& fam = th.font_family;
    const double fs = th.font_size;
    std::size_t np = d.participants.size();

    // widths and horizontal positions
    std::vector<double> width(np), center(np);
    for (std::size_t i = 0; i < np; ++i)
        width[i] = std::max(kActorW, lines_width(fam, label_lines(d.participants[i].label), fs) + 30);
    std::vector<double> gap(np, kActorGap);  // gap after participant i
    for (const auto& it : d.items) {
        if (it.kind == SeqItemKind::Message && it.from != it.to) {
            std::size_t a = std::min(it.from, it.to), b = std::max(it.from, it.to);
            double need = lines_width(fam, label_lines(it.text), fs) + 30;
            // Messages between neighbours alone widen the gap. Two boxes of 150 with a gap of 50
            // have centres 200 apart; a text 300 wide needs 330, so the gap grows by 130 to 180.
            // Later messages measure against the grown gap, which thus ends up fitting the widest.
            if (b == a + 1) {
                double have = width[a] / 2 + gap[a] + width[b] / 2;
                if (need > have) gap[a] += need - have;
            }
        } else if (it.kind == SeqItemKind::Message) {
            // A message to oneself has its text to the right of the lifeline. A text 160 wide
            // needs 200, of which half the box covers 75, so the gap becomes at least 125. The
            // last participant has no neighbour to push away.
            double need = lines_width(fam, label_lines(it.text), fs) + 40;
            if (it.from + 1 < np) gap[it.from] = std::max(gap[it.from], need - width[it.from] / 2);
        } else if (it.kind == SeqItemKind::Note && it.from == it.to && it.place != NotePlace::Over) {
            double need = std::max(150.0, lines_width(fam, label_lines(it.text), fs) + 20) + 20;
            // A note on the right uses the gap after its participant, one on the left the gap
            // before it. SIZE_MAX stands for left of the first participant, which the left margin
            // takes care of.
            std::size_t side = it.place == NotePlace::RightOf ? it.from : (it.from > 0 ? it.from - 1 : SIZE_MAX);
            if (side != SIZE_MAX && side + 1 < np) gap[side] = std::max(gap[side], need - width[side] / 2 - width[side + 1] / 2 + need / 2);
        }
    }
    // For a note 200 wide and a first box of 150 the margin becomes 200 + 20 - 75 + 10 = 155. The
    // centre is then at 230 and the note, ending 10 before it, starts at 20.
    double left = kMarginX;
    // a note left of the first participant needs room
    for (const auto& it : d.items)
        if (it.kind == SeqItemKind::Note && it.place == NotePlace::LeftOf && it.from == 0)
            left = std::max(left, std::max(150.0, lines_width(fam, label_lines(it.text), fs) + 20) + 20 - width[0] / 2 + 10);
    double x = left;
    for (std::size_t i = 0; i < np; ++i) {
        center[i] = x + width[i] / 2;
        x += width[i] + gap[i];
    }
    // The gap after the last participant is taken off again. Two boxes of 150 with the default
    // margin and gap have centres at 125 and 325 and a picture width of 450.
    double right = x - gap[np - 1] + kMarginX;

    SvgWriter svg;
    svg.theme = &th;
    SvgWriter front;  // messages, notes: drawn over the frames and lifelines
    front.theme = &th;
    double title_h = d.title.empty() ? 0 : 40;
    // The current height, from here on the only vertical state; each item moves it down by the
    // room it takes. Without a title it starts at 75, the lower edge of the top boxes.
    double y = kTop + title_h + kActorH;
    // open is a stack with the innermost block last. A finished block moves to frames, so inner
    // blocks come before the ones around them.
    std::vector<Frame> frames, open;
    // One activation bar. level is the number of bars already open on the same participant and
    // shifts the bar to the right.
    struct Act {
        std::size_t who;
        double top, bottom;
        int level;
    };
    std::vector<Act> acts;
    std::vector<std::vector<std::size_t>> active(np);  // open activations per participant
    int number = 0;

    // Widens every open block, not just the innermost, as an outer frame has to enclose the same
    // participants.
    auto touch = [&](std::size_t a, std::size_t b) {
        for (auto& f : open) {
            f.lo = std::min({f.lo, a, b});
            f.hi = std::max({f.hi, a, b});
        }
    };
    // Distance from the lifeline to the right edge of the outermost bar: 0 with no bar, 5 with
    // one, 10 with two.
    auto act_offset = [&](std::size_t who) { return active[who].empty() ? 0.0 : 5.0 * static_cast<double>(active[who].size()); };
    auto open_act = [&](std::size_t who, double at) {
        // Bars are kept by index, because acts grows and could move its elements. bottom starts
        // equal to top until close_act sets it.
        acts.push_back({who, at, at, static_cast<int>(active[who].size())});
        active[who].push_back(acts.size() - 1);
    };
    auto close_act = [&](std::size_t who, double at) {
        // A deactivation without an open bar is ignored. Otherwise the bar opened last is closed
        // first.
        if (active[who].empty()) return;
        acts[active[who].back()].bottom = at;
        active[who].pop_back();
    };

    for (const auto& it : d.items) {
        switch (it.kind) {
            case SeqItemKind::Message: {
                auto tl = label_lines(it.text);
                // Further lines of text push the arrow down. With two lines y advances by 44 + 19
                // = 63 and the text's centre moves up by 9.5, so its lower edge keeps the same
                // distance from the arrow.
                double extra = kLine * static_cast<double>(tl.size() - 1);
                y += 44 + extra;
                touch(it.from, it.to);
                bool dotted = it.arrow == SeqArrow::Dotted || it.arrow == SeqArrow::DottedArrow ||
                              it.arrow == SeqArrow::DottedCross || it.arrow == SeqArrow::DottedOpen;
                EdgeLook look;
                look.color = th.line_color;
                look.width = 1.5;
                look.dash = dotted ? "3,3" : "";
                switch (it.arrow) {
                    case SeqArrow::SolidArrow:
                    case SeqArrow::DottedArrow: look.end = EndMark::Arrow; break;
                    case SeqArrow::SolidCross:
                    case SeqArrow::DottedCross: look.end = EndMark::Cross; break;
                    case SeqArrow::SolidOpen:
                    case SeqArrow::DottedOpen: look.end = EndMark::OpenArrow; break;
                    default: break;
                }
                double x1 = center[it.from], x2 = center[it.to];
                if (it.from != it.to) {
                    double dir = x2 > x1 ? 1 : -1;
                    x1 += dir * act_offset(it.from);
                    // Opened before the end point is computed, so the arrow stops at the new bar:
                    // with the target at 325 and no other bar, a message from the left ends at
                    // 320.
                    if (it.activate_target) open_act(it.to, y);
                    x2 -= dir * act_offset(it.to);
                    if (!active[it.to].empty() && !it.activate_target) x2 -= 0;
                    double mid = (center[it.from] + center[it.to]) / 2;
                    front.text(mid, y - 14.5 - extra / 2, tl, fs, th.text_color, TextAnchor::Middle, false, kLine);
                    draw_edge(front, {{x1, y}, {x2, y}}, look, th.background);
                } else {
                    double xs = x1 + act_offset(it.from);
                    front.text(xs + 10, y - 14.5 - extra / 2, tl, fs, th.text_color, TextAnchor::Start, false, kLine);
                    // A loop 60 wide that returns 20 below its start. y then follows to the return
                    // point, so a new activation and the number sit there and the next item starts
                    // below.
                    std::vector<Point> loop = {{xs, y}, {xs + 60, y - 10}, {xs + 60, y + 30}, {xs, y + 20}};
                    draw_edge(front, loop, look, th.background);
                    y += 20;
                    if (it.activate_target) open_act(it.to, y);
                }
                if (d.autonumber) {
                    // Counts messages alone; notes and blocks do not use up a number.
                    ++number;
                    front.circle(center[it.from], y, 9, th.line_color, th.line_color, 1);
                    front.text(center[it.from], y, {std::to_string(number)}, 12, th.background, TextAnchor::Middle, false, 14);
                }
                // Closed after drawing, so the arrow still starts at the edge of the bar it ends.
                if (it.deactivate_source) close_act(it.from, y);
                break;
            }
            case SeqItemKind::Note: {
                auto tl = label_lines(it.text);
                double tw = lines_width(fam, tl, fs);
                double h = kLine * static_cast<double>(tl.size()) + 20;
                double w, nx;
                if (it.place == NotePlace::Over) {
                    double a = std::min(center[it.from], center[it.to]), b = std::max(center[it.from], center[it.to]);
                    // A note over two participants reaches 25 past both centres unless its text or
                    // the minimum of 150 needs more. Over a single one the distance is 0 and these
                    // two decide.
                    w = std::max({tw + 20, 150.0, b - a + 50});
                    nx = (a + b) / 2 - w / 2;
                } else {
                    w = std::max(150.0, tw + 20);
                    // On the right the note moves clear of open bars, which grow to that side.
                    nx = it.place == NotePlace::RightOf ? center[it.from] + 10 + act_offset(it.from) : center[it.from] - 10 - w;
                }
                y += 10;
                touch(it.from, it.to);
                front.rect(nx, y, w, h, th.note_fill, th.note_stroke, 1);
                front.text(nx + w / 2, y + h / 2, tl, fs, th.note_text, TextAnchor::Middle, false, kLine);
                y += h;
                break;
            }
            case SeqItemKind::BlockStart: {
                y += 10;
                Frame f;
                f.block = it.block;
                f.text = it.text;
                f.top = y;
                open.push_back(f);
                // Room for the tag with the block's name, plus 10 for a caption. A rect has
                // neither and takes no extra height.
                y += it.block == "rect" ? 0 : 20 + (it.text.empty() ? 0 : 10);
                break;
            }
            case SeqItemKind::BlockElse: {
                // The dashed line is put 15 below the previous item, and the next 20 hold the
                // condition written under it.
                y += 15;
                open.back().sections.push_back({y, it.text});
                y += 20;
                break;
            }
            case SeqItemKind::BlockEnd: {
                y += 15;
                Frame f = open.back();
                open.pop_back();
                f.bottom = y;
                // Hands the inner block's range to the one around it. For an empty inner block the
                // start values change nothing.
                if (!open.empty()) {
                    open.back().lo = std::min(open.back().lo, f.lo);
                    open.back().hi = std::max(open.back().hi, f.hi);
                }
                frames.push_back(f);
                break;
            }
            case SeqItemKind::Activate: open_act(it.from, y); break;
            case SeqItemKind::Deactivate: close_act(it.from, y); break;
        }
    }
    double bottom_top = y + 20;
    // Activations never closed in the source end 10 above the lower row of participants.
    for (std::size_t i = 0; i < np; ++i)
        while (!active[i].empty()) close_act(i, bottom_top - 10);
    double height = bottom_top + kActorH + 10;

    if (!d.title.empty()) svg.text(right / 2, kTop + 15, {d.title}, 18, th.text_color, TextAnchor::Middle, true);
    // lifelines and participants (top and bottom)
    auto draw_participant = [&](std::size_t i, double top) {
        const auto& p = d.participants[i];
        auto tl = label_lines(p.label);
        if (p.actor) {
            double cx = center[i];
            double hy = top + 8;
            svg.circle(cx, hy, 8, th.node_fill, th.node_stroke, 2);
            svg.line(cx, hy + 8, cx, hy + 28, th.node_stroke, 2);
            svg.line(cx - 14, hy + 15, cx + 14, hy + 15, th.node_stroke, 2);
            svg.line(cx, hy + 28, cx - 12, hy + 42, th.node_stroke, 2);
            svg.line(cx, hy + 28, cx + 12, hy + 42, th.node_stroke, 2);
            svg.text(cx, top + kActorH - 8, tl, fs, th.actor_text, TextAnchor::Middle, false, kLine);
        } else {
            svg.rect(center[i] - width[i] / 2, top, width[i], kActorH, th.node_fill, th.node_stroke, 1, 3);
            svg.text(center[i], top + kActorH / 2, tl, fs, th.actor_text, TextAnchor::Middle, false, kLine);
        }
    };
    double top0 = kTop + title_h;
    // Written before frames, bars and boxes, since later SVG elements cover earlier ones.
    for (std::size_t i = 0; i < np; ++i)
        svg.line(center[i], top0 + kActorH, center[i], bottom_top, th.node_stroke, d.participants[i].actor ? 1 : 2);
    for (const auto& f : frames) {
        // A block without messages or notes spans all participants.
        std::size_t lo = f.lo == SIZE_MAX ? 0 : f.lo, hi = f.lo == SIZE_MAX ? np - 1 : f.hi;
        // The frame stays 10 inside the outer edges of its first and last participant, so around a
        // single box of 150 it is 130 wide.
        double fx1 = center[lo] - width[lo] / 2 + 10, fx2 = center[hi] + width[hi] / 2 - 10;
        if (f.block == "rect") {
            svg.rect(fx1, f.top, fx2 - fx1, f.bottom - f.top, th.dark ? "#404040" : "#f4f4f4", {}, 0, 0, "fill-opacity:0.6");
            continue;
        }
        svg.rect(fx1, f.top, fx2 - fx1, f.bottom - f.top, {}, th.node_stroke, 2);
        // The tag fits the block's name with 10 on both sides and is at least 50 wide; its lower
        // right corner is cut off.
        double tagw = std::max(50.0, text_width(fam, f.block, 14) + 20);
        svg.polygon({{fx1, f.top}, {fx1 + tagw, f.top}, {fx1 + tagw, f.top + 13}, {fx1 + tagw - 8, f.top + 20}, {fx1, f.top + 20}},
                    th.frame_label_fill, th.node_stroke, 1);
        svg.text(fx1 + tagw / 2, f.top + 10, {f.block}, 14, th.primary_text_color, TextAnchor::Middle, false, 16);
        // Shifting by half the tag's width centres the caption in the space between the tag and
        // the frame's right edge.
        if (!f.text.empty())
            svg.text((fx1 + fx2) / 2 + tagw / 2, f.top + 15, {"[" + f.text + "]"}, 14, th.text_color, TextAnchor::Middle, true, 18);
        for (const auto& [sy, cond] : f.sections) {
            svg.line(fx1, sy, fx2, sy, th.node_stroke, 2, "3,3");
            if (!cond.empty()) svg.text((fx1 + fx2) / 2, sy + 12, {"[" + cond + "]"}, 14, th.text_color, TextAnchor::Middle, true, 18);
        }
    }
    for (const auto& a : acts) {
        // Bars are 10 wide. Level 0 is centred on the lifeline and each further level lies 5 to
        // the right, so nested bars overlap by half.
        double ax = center[a.who] - 5 + 5.0 * a.level;
        // The minimum height keeps a bar visible when it is closed at the same height it was
        // opened.
        svg.rect(ax, a.top, 10, std::max(10.0, a.bottom - a.top), th.activation_fill, th.activation_stroke, 1);
    }
    // The same participants are drawn twice, above and below the lifelines.
    for (std::size_t i = 0; i < np; ++i) {
        draw_participant(i, top0);
        draw_participant(i, bottom_top);
    }
    // Puts messages and notes behind everything else in the output and so on top of it. They could
    // not be written straight to svg, because frames and lifelines depend on heights known only
    // after the items are placed.
    svg.body += front.body;
    return svg.finish(right, height);
}

}  // namespace qv
