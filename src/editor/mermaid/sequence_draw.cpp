// Sequence diagrams drawn: participants in columns, lifelines, boxes, frames
// and rects around what they hold, messages and notes from top to bottom.
// Every drawn thing widens the picture, so nothing ends outside it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/mermaid/css_color.hpp"
#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/sequence.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

// Draws a sequence diagram as one SVG string, in two stages. Participant widths and gaps are
// settled first, then a single walk over the items moves y downwards, draws messages and notes
// into `front`, and records frames, activations and the heights of creations and destructions.
// Once that walk has fixed every frame's extent and the total height, the recorded things are
// drawn into `svg`, and `front` is appended on top. The stages share y, the stack of open frames,
// the open activations and min_x/max_x, so the order of steps within each item matters.
constexpr double kActorW = 150, kActorH = 65, kActorGap = 50, kMarginX = 50, kTop = 10;
constexpr double kLine = 19;      // message text line height
constexpr double kFramePad = 10;  // between a frame and what it holds, and between nested frames
constexpr double kBoxLabel = 25;  // room for the labels of participant boxes

// Lives on the `open` stack from BlockStart to BlockEnd, gathering its extent and sections, and is
// then copied to `frames` for drawing.
struct Frame {
    std::string block, text;
    double top = 0, bottom = 0;
    std::vector<std::pair<double, std::string>> sections;  // y and condition of else / and
    // Starts inverted, so the first extent sets both ends, and lo > hi at BlockEnd means the frame
    // held nothing.
    double lo = 1e300, hi = -1e300;                        // x extent of what it holds
    // Final edges, set at BlockEnd from lo and hi and widened there if the labels need more room.
    double x1 = 0, x2 = 0;
    // Number of frames open around this one; 0 is outermost.
    int depth = 0;
};

// These shapes are small figures with the label beneath, not bodies as wide as the column. That
// decides the label height, the lifeline thickness and where a creating arrow stops.
bool icon_shape(SeqShape s) {
    return s == SeqShape::Actor || s == SeqShape::Boundary || s == SeqShape::Control || s == SeqShape::Entity;
}

std::string number_text(double v) {
    char buf[32];
    // The tolerance absorbs rounding errors from adding a fractional step again and again, so a
    // sum just beside 2 still prints as "2".
    if (std::abs(v - std::round(v)) < 1e-9) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // Zeros are stripped only after a decimal point, otherwise "10" would become "1". 1.5 goes
    // from "1.50" to "1.5".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        // Reached with a bare point when the fraction rounds away: 1.999 prints as "2.00", shrinks
        // to "2." and ends as "2".
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace

Result<std::string> sequence_svg(const std::vector<SourceLine>& lines, const MermaidTheme& th) {
    auto parsed = parse_sequence(lines);
    if (!parsed) return Error{parsed.error()};
    const SequenceDiagram& d = *parsed;
    if (d.participants.empty()) return syntax_error(lines[0].number, "mindestens ein Teilnehmer erwartet");
    const std::string& fam = th.font_family;
    const double fs = th.font_size;
    const std::size_t np = d.participants.size();
    auto text_w = [&](const std::string& s) { return lines_width(fam, label_lines(s), fs); };

    // widths and horizontal positions
    std::vector<double> width(np), center(np);
    for (std::size_t i = 0; i < np; ++i) width[i] = std::max(kActorW, text_w(d.participants[i].label) + 30);
    // Gaps only grow from here on. The last entry has no right neighbour, is never widened, and is
    // taken off again when max_x is set.
    std::vector<double> gap(np, kActorGap);  // gap after participant i
    for (std::size_t i = 0; i + 1 < np; ++i)  // boxes keep apart
        if (d.participants[i].box != d.participants[i + 1].box) gap[i] += 2 * kFramePad;
    // Needs a < b. With widths of 150 and gaps of 50, span(0, 2) is 150 for the two halves, plus
    // 50, plus 50 + 150 for the middle column: 400.
    auto span = [&](std::size_t a, std::size_t b) {  // centre a to centre b
        double w = width[a] / 2 + width[b] / 2;
        for (std::size_t k = a; k < b; ++k) w += gap[k] + (k > a ? width[k] : 0);
        return w;
    };
    for (int pass = 0; pass < 2; ++pass)  // neighbours first, then longer messages
        for (const auto& it : d.items) {
            if (it.kind == SeqItemKind::Message && it.from != it.to) {
                std::size_t a = std::min(it.from, it.to), b = std::max(it.from, it.to);
                // Pass 0 takes neighbours only, pass 1 only messages that skip a participant. The
                // long ones then see gaps already widened and add just what is still lacking.
                if ((b == a + 1) != (pass == 0)) continue;
                double need = text_w(it.text) + 30;
                // The whole shortfall goes into the gap just before the right-hand participant.
                // Neighbours 200 apart with a text 230 wide need 260, so a gap of 50 becomes 110.
                if (double have = span(a, b); need > have) gap[b - 1] += need - have;
            } else if (it.kind == SeqItemKind::Message && pass == 0) {
                // A message to oneself has its text to the right of the lifeline, so it needs room
                // before the next participant. For the last participant there is no such gap, and
                // extent() widens the picture instead.
                double need = text_w(it.text) + 80;
                if (it.from + 1 < np) gap[it.from] = std::max(gap[it.from], need - width[it.from] / 2 - width[it.from + 1] / 2 + 20);
            } else if (it.kind == SeqItemKind::Note && pass == 0 && it.from == it.to && it.place != NotePlace::Over) {
                // The first part is the note's width and must match the formula used when the note
                // is drawn.
                double need = std::max(150.0, text_w(it.text) + 20) + 20;
                // A note on the left uses the gap of the participant before it. SIZE_MAX stands
                // for no such gap, left of the first participant, where the left margin grows
                // instead.
                std::size_t side = it.place == NotePlace::RightOf ? it.from : (it.from > 0 ? it.from - 1 : SIZE_MAX);
                // Sets the centres at least 1.5 times `need` apart. A note of 150 gives need 170
                // and, between columns of 150, a gap of 105: centres 255 apart, while the note
                // reaches 160 from its lifeline and the neighbour's column starts at 180.
                if (side != SIZE_MAX && side + 1 < np)
                    gap[side] = std::max(gap[side], need - width[side] / 2 - width[side + 1] / 2 + need / 2);
            }
        }
    // Left edge of the first column. With a column of 150 and a note of 150 to its left this
    // becomes 170 - 75 + 10 = 105, which puts the centre at 180 and the note's left edge at 20.
    double left = kMarginX;
    // a note left of the first participant needs room
    for (const auto& it : d.items)
        if (it.kind == SeqItemKind::Note && it.place == NotePlace::LeftOf && it.from == 0)
            left = std::max(left, std::max(150.0, text_w(it.text) + 20) + 20 - width[0] / 2 + 10);
    double x = left;
    for (std::size_t i = 0; i < np; ++i) {
        center[i] = x + width[i] / 2;
        x += width[i] + gap[i];
    }
    // Both bounds only widen from here. Starting min_x at 0 means the final shift can only go to
    // the right.
    double min_x = 0, max_x = x - gap[np - 1] + kMarginX;

    SvgWriter svg;  // boxes, rects, frames, lifelines, participants
    svg.theme = &th;
    // A separate writer is needed because a frame's size is known only at its end, after the
    // messages inside it have been drawn.
    SvgWriter front;  // messages, notes: drawn over the frames and lifelines
    front.theme = &th;
    bool box_labels = false;
    for (const auto& b : d.boxes) box_labels = box_labels || !b.label.empty();
    const double title_h = d.title.empty() ? 0 : 40;
    // Top of the upper participant row. A title and a labelled box give 10 + 40 + 25 + 5 = 80, a
    // plain diagram 10.
    const double top0 = kTop + title_h + (box_labels ? kBoxLabel : 0) + (d.boxes.empty() ? 0 : 5);
    double y = top0 + kActorH;
    // `open` is a stack with the innermost frame at the back; `frames` receives them as they
    // close, so inner ones come before outer ones.
    std::vector<Frame> frames, open;
    struct Act {
        std::size_t who;
        double top, bottom;
        int level;
    };
    std::vector<Act> acts;
    // Holds indices into acts, innermost last. They stay valid because acts only grows, whereas
    // pointers would break when it reallocates.
    std::vector<std::vector<std::size_t>> active(np);  // open activations per participant
    // -1 marks a participant that is never created or destroyed by a message; real heights are
    // positive.
    std::vector<double> created_at(np, -1), destroyed_at(np, -1);
    // Step 0 keeps numbering off until an Autonumber item sets it.
    double number = 1, step = 0;

    // Anything drawn must be reported here. It widens every open frame, not just the innermost, so
    // outer frames also enclose what nested ones hold.
    auto extent = [&](double x0, double x1) {
        min_x = std::min(min_x, x0);
        max_x = std::max(max_x, x1);
        for (auto& f : open) {
            f.lo = std::min(f.lo, x0);
            f.hi = std::max(f.hi, x1);
        }
    };
    // Makes open frames cover the columns from a to b, ending kFramePad inside their outer edges:
    // 65 to each side of the centre for a single column of 150.
    auto touch = [&](std::size_t a, std::size_t b) {
        std::size_t lo = std::min(a, b), hi = std::max(a, b);
        extent(center[lo] - width[lo] / 2 + kFramePad, center[hi] + width[hi] / 2 - kFramePad);
    };
    // Distance from the lifeline to the right edge of the newest activation box, 0 if none is
    // open.
    auto act_offset = [&](std::size_t who) { return 5.0 * static_cast<double>(active[who].size()); };
    // Where a message meets a lifeline: at the side of its newest activation
    // box (each stacked box sits 5 units right of the one below), `side` +1
    // for the right side, -1 for the left.
    auto lifeline_x = [&](std::size_t who, double side) {
        // One open box spans -5 to +5 around the centre, so the sides are 5 and -5. With two, the
        // newest spans 0 to +10, and the left side falls on the centre itself.
        double n = static_cast<double>(active[who].size());
        if (n == 0) return center[who];
        return side > 0 ? center[who] + 5 * n : center[who] + 5 * (n - 2);
    };
    // The level is the number of boxes already open, so it must be read before the push. The
    // bottom equals the top until close_act sets it.
    auto open_act = [&](std::size_t who, double at) {
        acts.push_back({who, at, at, static_cast<int>(active[who].size())});
        active[who].push_back(acts.size() - 1);
    };
    // Ends the newest activation, as they nest; with none open the call does nothing.
    auto close_act = [&](std::size_t who, double at) {
        if (active[who].empty()) return;
        acts[active[who].back()].bottom = at;
        active[who].pop_back();
    };
    // the end mark of a message line: whole heads by draw_edge, half heads here
    auto half_head = [&](Point tip, double dir, SeqHead h) {
        double bx = tip.x - dir * 10;
        switch (h) {
            case SeqHead::HalfTop: front.polygon({tip, {bx, tip.y - 5}, {bx, tip.y}}, th.line_color, th.line_color, 1); break;
            case SeqHead::HalfBottom: front.polygon({tip, {bx, tip.y + 5}, {bx, tip.y}}, th.line_color, th.line_color, 1); break;
            case SeqHead::StickTop: front.line(tip.x, tip.y, bx, tip.y - 6, th.line_color, 1.5); break;
            case SeqHead::StickBottom: front.line(tip.x, tip.y, bx, tip.y + 6, th.line_color, 1.5); break;
            default: break;
        }
    };
    auto cross = [&](double cx, double cy) {
        front.line(cx - 9, cy - 9, cx + 9, cy + 9, th.line_color, 2);
        front.line(cx - 9, cy + 9, cx + 9, cy - 9, th.line_color, 2);
    };

    for (const auto& it : d.items) {
        switch (it.kind) {
            case SeqItemKind::Autonumber:
                number = it.number;
                step = it.step;
                break;
            case SeqItemKind::Message: {
                auto tl = label_lines(it.text);
                // Room for the lines after the first. Three lines give 38, so y moves 82 and the
                // text is centred 33.5 above the arrow; the lower edge of the text stays 5 above
                // the arrow for any line count. size() is unsigned, so there must be at least one
                // line.
                double extra = kLine * static_cast<double>(tl.size() - 1);
                y += 44 + extra;
                // The new participant is centred on the arrow: half its height is reserved here,
                // the other half after the message.
                if (it.creates) y += kActorH / 2;
                touch(it.from, it.to);
                EdgeLook look;
                look.color = th.line_color;
                look.width = 1.5;
                look.dash = it.dotted ? "3,3" : "";
                // Half and stick heads map to None, so draw_edge leaves that end bare and
                // half_head draws it.
                EndMark whole = it.head == SeqHead::Arrow ? EndMark::Arrow
                              : it.head == SeqHead::Cross ? EndMark::Cross
                              : it.head == SeqHead::Open  ? EndMark::OpenArrow
                                                          : EndMark::None;
                if (it.head_at_start) look.start = whole;
                else look.end = whole;
                if (it.both_ends) look.start = look.end = EndMark::Arrow;
                double x1 = center[it.from], x2 = center[it.to];
                // A message to oneself moves y to its return point, but its number belongs at the
                // height where it starts.
                const double line_y = y;
                if (it.from != it.to) {
                    double dir = x2 > x1 ? 1 : -1;
                    x1 = lifeline_x(it.from, dir);
                    if (it.creates) {
                        created_at[it.to] = y - kActorH / 2;
                        // The arrow stops at the side of the new box, or 20 from the centre for
                        // icon shapes, which are much narrower than their column.
                        x2 -= dir * (icon_shape(d.participants[it.to].shape) ? 20 : width[it.to] / 2);
                    } else {
                        // The activation must open before x2 is computed. An arrow from the left
                        // then ends at the new box's edge, 5 left of the centre, instead of
                        // running on to the lifeline.
                        if (it.activate_target) open_act(it.to, y);
                        x2 = lifeline_x(it.to, -dir);
                    }
                    if (it.central_from) {
                        front.circle(x1, y, 5, th.background, th.line_color, 1.5);
                        // The line starts at the rim of the circle, so it does not cross it; the
                        // receiving end is shortened likewise.
                        x1 += dir * 5;
                    }
                    if (it.central_to) {
                        front.circle(x2, y, 5, th.background, th.line_color, 1.5);
                        x2 -= dir * 5;
                    }
                    double mid = (center[it.from] + center[it.to]) / 2;
                    front.text(mid, y - 14.5 - extra / 2, tl, fs, th.text_color, TextAnchor::Middle, false, kLine);
                    draw_edge(front, {{x1, y}, {x2, y}}, look, th.background);
                    if (it.head_at_start) half_head({x1, y}, -dir, it.head);
                    else half_head({x2, y}, dir, it.head);
                    // The text may be wider than the arrow, so it is reported separately for
                    // frames and picture to enclose it.
                    extent(mid - text_w(it.text) / 2 - 10, mid + text_w(it.text) / 2 + 10);
                    // The new lifeline begins at the lower edge of the created box, so its
                    // activation starts there and not at the arrow.
                    if (it.creates && it.activate_target) open_act(it.to, y + kActorH / 2);
                } else {
                    double xs = x1 + act_offset(it.from);
                    double tw = text_w(it.text);
                    front.text(xs + 10, y - 14.5 - extra / 2, tl, fs, th.text_color, TextAnchor::Start, false, kLine);
                    // The loop leaves at y, reaches 60 to the right and comes back 20 lower.
                    std::vector<Point> loop = {{xs, y}, {xs + 60, y - 10}, {xs + 60, y + 30}, {xs, y + 20}};
                    if (it.head_at_start) look.start = EndMark::None;
                    draw_edge(front, loop, look, th.background);
                    // The loop returns from the right, so its head points left.
                    half_head({xs, y + 20}, -1, it.head);
                    extent(xs, std::max(xs + 60, xs + 10 + tw) + kFramePad);
                    // Moved on before the activation, deactivation and destruction below, so that
                    // they take effect where the loop returns.
                    y += 20;
                    if (it.activate_target) open_act(it.to, y);
                }
                if (step != 0) {
                    front.circle(center[it.from], line_y, 9, th.line_color, th.line_color, 1);
                    front.text(center[it.from], line_y, {number_text(number)}, 12, th.background, TextAnchor::Middle, false, 14);
                    // Numbers advance per message: start 10 and step 5 give 10, 15, 20.
                    number += step;
                }
                // Closed only after the arrow is placed, so that the arrow still starts at the
                // side of the box that ends here.
                if (it.deactivate_source) close_act(it.from, y);
                if (it.destroys_to) {
                    // This height ends the lifeline and also suppresses the participant in the
                    // bottom row.
                    destroyed_at[it.to] = y;
                    cross(center[it.to], y);
                }
                if (it.destroys_from) {
                    destroyed_at[it.from] = y;
                    cross(center[it.from], y);
                }
                if (it.creates) y += kActorH / 2;
                break;
            }
            case SeqItemKind::Note: {
                auto tl = label_lines(it.text);
                double tw = lines_width(fam, tl, fs);
                double h = kLine * static_cast<double>(tl.size()) + 20;
                double w, nx;
                if (it.place == NotePlace::Over) {
                    double a = std::min(center[it.from], center[it.to]), b = std::max(center[it.from], center[it.to]);
                    // Over several participants the note reaches at least 25 past the outer
                    // lifelines: centres 200 apart give a width of 250.
                    w = std::max({tw + 20, 150.0, b - a + 50});
                    nx = (a + b) / 2 - w / 2;
                } else {
                    w = std::max(150.0, tw + 20);
                    // On the right the note must clear the stacked activation boxes. On the left
                    // 10 is enough, because stacking only goes right and no box reaches beyond 5
                    // left of the centre.
                    nx = it.place == NotePlace::RightOf ? center[it.from] + 10 + act_offset(it.from) : center[it.from] - 10 - w;
                }
                y += 10;
                touch(it.from, it.to);
                extent(nx - kFramePad, nx + w + kFramePad);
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
                f.depth = static_cast<int>(open.size());
                open.push_back(f);
                // A rect has no header. Other frames reserve 20 for the tag and 10 more if there
                // is a title.
                y += it.block == "rect" ? 0 : 20 + (it.text.empty() ? 0 : 10);
                break;
            }
            case SeqItemKind::BlockElse: {
                y += 15;
                // Needs an open frame, as does BlockEnd: back() on an empty vector is undefined,
                // so the items must arrive balanced.
                open.back().sections.push_back({y, it.text});
                y += 20;
                break;
            }
            case SeqItemKind::BlockEnd: {
                y += 15;
                Frame f = open.back();
                // Popped before extent() is called below, so the finished frame widens only the
                // frames around it.
                open.pop_back();
                f.bottom = y;
                if (f.lo > f.hi) {  // an empty frame spans all participants
                    f.lo = center[0] - width[0] / 2 + kFramePad;
                    f.hi = center[np - 1] + width[np - 1] / 2 - kFramePad;
                }
                f.x1 = f.lo;
                f.x2 = f.hi;
                if (f.block != "rect") {  // wide enough for its tag, title and conditions
                    // The same tag width is computed again when the frame is drawn; the two
                    // formulas must stay equal.
                    double tagw = std::max(50.0, text_width(fam, f.block, 14) + 20);
                    double need = tagw + (f.text.empty() ? 0 : text_width(fam, "[" + f.text + "]", 14, true) + 30);
                    for (const auto& [sy, cond] : f.sections)
                        need = std::max(need, text_width(fam, "[" + cond + "]", 14, true) + 40);
                    if (f.x2 - f.x1 < need) {
                        // Grows evenly to both sides: a frame of 130 that needs 200 gains 35 left
                        // and 35 right.
                        double grow = need - (f.x2 - f.x1);
                        f.x1 -= grow / 2;
                        f.x2 += grow / 2;
                    }
                }
                frames.push_back(f);
                extent(f.x1 - kFramePad, f.x2 + kFramePad);  // the frames around it keep apart
                break;
            }
            case SeqItemKind::Activate: open_act(it.from, y); break;
            case SeqItemKind::Deactivate: close_act(it.from, y); break;
        }
    }
    // Top of the lower participant row. Activations still open are ended 10 above it.
    double bottom_top = y + 20;
    for (std::size_t i = 0; i < np; ++i)
        while (!active[i].empty()) close_act(i, bottom_top - 10);
    double height = bottom_top + kActorH + 10 + (d.boxes.empty() ? 0 : 5);

    // participant boxes: behind everything
    for (std::size_t b = 0; b < d.boxes.size(); ++b) {
        double bx1 = 1e300, bx2 = -1e300;
        for (std::size_t i = 0; i < np; ++i)
            if (d.participants[i].box == static_cast<int>(b)) {
                bx1 = std::min(bx1, center[i] - width[i] / 2 - kFramePad);
                bx2 = std::max(bx2, center[i] + width[i] / 2 + kFramePad);
            }
        // The bounds are still inverted when no participant belongs to the box, and then nothing
        // is drawn.
        if (bx1 > bx2) continue;
        const SeqBox& box = d.boxes[b];
        double lw = text_w(box.label) + 20;
        if (bx2 - bx1 < lw) {
            double grow = lw - (bx2 - bx1);
            bx1 -= grow / 2;
            bx2 += grow / 2;
        }
        min_x = std::min(min_x, bx1 - 5);
        max_x = std::max(max_x, bx2 + 5);
        double by = kTop + title_h;
        // Without a usable colour the box stays unfilled and its outline is drawn at half opacity.
        std::optional<std::string> fill = css_color(box.color);
        svg.rect(bx1, by, bx2 - bx1, height - by - 5, fill ? *fill : std::string("none"), th.node_stroke, 1, 0,
                 fill ? std::string_view{} : std::string_view("stroke-opacity:0.5"));
        if (!box.label.empty())
            svg.text((bx1 + bx2) / 2, by + kBoxLabel / 2 + 2, label_lines(box.label), fs, th.text_color);
    }
    // background rects, outer ones first
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.depth < b.depth; });
    // Frames were stored as they closed, inner before outer. Without the sort by depth an outer
    // rect would be painted over the rects inside it.
    for (const auto& f : frames) {
        if (f.block != "rect") continue;
        std::optional<std::string> fill = css_color(f.text);
        svg.rect(f.x1, f.top, f.x2 - f.x1, f.bottom - f.top,
                 fill ? *fill : std::string(th.dark ? "#404040" : "#f4f4f4"), {}, 0);
    }
    if (!d.title.empty()) {
        double tw = text_width(fam, d.title, 18, true);
        min_x = std::min(min_x, (min_x + max_x) / 2 - tw / 2 - 10);
        max_x = std::max(max_x, (min_x + max_x) / 2 + tw / 2 + 10);
    }
    // lifelines and participants (top and bottom)
    auto draw_participant = [&](std::size_t i, double top) {
        // Used for both rows and for created participants. The figure occupies kActorH from `top`,
        // whatever the shape, so lifelines can start at the same offset for all.
        const auto& p = d.participants[i];
        auto tl = label_lines(p.label);
        const double cx = center[i], w = width[i];
        const double x0 = cx - w / 2;
        const std::string& fill = th.node_fill;
        const std::string& stroke = th.node_stroke;
        switch (p.shape) {
            case SeqShape::Box: svg.rect(x0, top, w, kActorH, fill, stroke, 1, 3); break;
            case SeqShape::Actor: {
                double hy = top + 8;
                svg.circle(cx, hy, 8, fill, stroke, 2);
                svg.line(cx, hy + 8, cx, hy + 28, stroke, 2);
                svg.line(cx - 14, hy + 15, cx + 14, hy + 15, stroke, 2);
                svg.line(cx, hy + 28, cx - 12, hy + 42, stroke, 2);
                svg.line(cx, hy + 28, cx + 12, hy + 42, stroke, 2);
                break;
            }
            case SeqShape::Boundary:
                svg.line(cx - 24, top + 6, cx - 24, top + 38, stroke, 2);
                svg.line(cx - 24, top + 22, cx - 8, top + 22, stroke, 2);
                svg.circle(cx + 6, top + 22, 14, fill, stroke, 2);
                break;
            case SeqShape::Control:
                svg.circle(cx, top + 24, 14, fill, stroke, 2);
                svg.polygon({{cx + 2, top + 10}, {cx - 6, top + 5}, {cx - 6, top + 15}}, stroke, stroke, 1);
                break;
            case SeqShape::Entity:
                svg.circle(cx, top + 21, 14, fill, stroke, 2);
                svg.line(cx - 16, top + 38, cx + 16, top + 38, stroke, 2);
                break;
            case SeqShape::Database: {
                double ry = 8;
                // A cylinder: the first arc bulges up and the last one down, each 8 high, with
                // straight sides between.
                std::string body = "M" + svg_num(x0) + "," + svg_num(top + ry) + " A" + svg_num(w / 2) + "," +
                                   svg_num(ry) + " 0 0 1 " + svg_num(x0 + w) + "," + svg_num(top + ry) + " L" +
                                   svg_num(x0 + w) + "," + svg_num(top + kActorH - ry) + " A" + svg_num(w / 2) + "," +
                                   svg_num(ry) + " 0 0 1 " + svg_num(x0) + "," + svg_num(top + kActorH - ry) + " Z";
                svg.path(body, fill, stroke, 1);
                // The front rim of the lid: same end points as the upper arc, but the opposite
                // sweep flag makes it bulge down.
                svg.path("M" + svg_num(x0) + "," + svg_num(top + ry) + " A" + svg_num(w / 2) + "," + svg_num(ry) +
                             " 0 0 0 " + svg_num(x0 + w) + "," + svg_num(top + ry),
                         "none", stroke, 1);
                break;
            }
            case SeqShape::Collections:
                // The rear copy, 6 up and to the right, must come first so that the front one
                // covers it. It sticks out of the column, hence the wider max_x.
                svg.rect(x0 + 6, top - 6, w, kActorH, fill, stroke, 1, 3);
                svg.rect(x0, top, w, kActorH, fill, stroke, 1, 3);
                max_x = std::max(max_x, x0 + w + 6 + kFramePad);
                break;
            case SeqShape::Queue: {
                double rx = 10;
                // A cylinder lying on its side, with both ends bulging outwards by rx. The second
                // path repeats the right end with the opposite sweep, bulging inwards, as the
                // visible rim.
                std::string body = "M" + svg_num(x0 + rx) + "," + svg_num(top) + " L" + svg_num(x0 + w - rx) + "," +
                                   svg_num(top) + " A" + svg_num(rx) + "," + svg_num(kActorH / 2) + " 0 0 1 " +
                                   svg_num(x0 + w - rx) + "," + svg_num(top + kActorH) + " L" + svg_num(x0 + rx) + "," +
                                   svg_num(top + kActorH) + " A" + svg_num(rx) + "," + svg_num(kActorH / 2) + " 0 0 1 " +
                                   svg_num(x0 + rx) + "," + svg_num(top) + " Z";
                svg.path(body, fill, stroke, 1);
                svg.path("M" + svg_num(x0 + w - rx) + "," + svg_num(top) + " A" + svg_num(rx) + "," +
                             svg_num(kActorH / 2) + " 0 0 0 " + svg_num(x0 + w - rx) + "," + svg_num(top + kActorH),
                         "none", stroke, 1);
                break;
            }
        }
        if (icon_shape(p.shape)) svg.text(cx, top + kActorH - 8, tl, fs, th.actor_text, TextAnchor::Middle, false, kLine);
        else svg.text(cx, top + kActorH / 2, tl, fs, th.actor_text, TextAnchor::Middle, false, kLine);
    };
    for (std::size_t i = 0; i < np; ++i) {
        // Starts at the lower edge of the participant's box, in the top row or where it was
        // created.
        double from = (created_at[i] >= 0 ? created_at[i] : top0) + kActorH;
        double to = destroyed_at[i] >= 0 ? destroyed_at[i] : bottom_top;
        // A participant destroyed no lower than its own box gets no line.
        if (to > from)
            svg.line(center[i], from, center[i], to, th.node_stroke, icon_shape(d.participants[i].shape) ? 1 : 2);
    }
    for (const auto& f : frames) {
        if (f.block == "rect") continue;
        const double fx1 = f.x1, fx2 = f.x2;
        svg.rect(fx1, f.top, fx2 - fx1, f.bottom - f.top, {}, th.node_stroke, 2);
        double tagw = std::max(50.0, text_width(fam, f.block, 14) + 20);
        svg.polygon({{fx1, f.top}, {fx1 + tagw, f.top}, {fx1 + tagw, f.top + 13}, {fx1 + tagw - 8, f.top + 20}, {fx1, f.top + 20}},
                    th.frame_label_fill, th.node_stroke, 1);
        svg.text(fx1 + tagw / 2, f.top + 10, {f.block}, 14, th.primary_text_color, TextAnchor::Middle, false, 16);
        // The title is centred in the space right of the tag, not across the whole frame.
        if (!f.text.empty())
            svg.text((fx1 + tagw + fx2) / 2, f.top + 15, {"[" + f.text + "]"}, 14, th.text_color, TextAnchor::Middle, true, 18);
        for (const auto& [sy, cond] : f.sections) {
            svg.line(fx1, sy, fx2, sy, th.node_stroke, 2, "3,3");
            if (!cond.empty())
                svg.text((fx1 + fx2) / 2, sy + 12, {"[" + cond + "]"}, 14, th.text_color, TextAnchor::Middle, true, 18);
        }
    }
    // Stored in opening order, so a nested box is drawn over the one it sits on. The minimum
    // height of 10 keeps an activation visible that ends where it began.
    for (const auto& a : acts) {
        double ax = center[a.who] - 5 + 5.0 * a.level;
        svg.rect(ax, a.top, 10, std::max(10.0, a.bottom - a.top), th.activation_fill, th.activation_stroke, 1);
    }
    for (std::size_t i = 0; i < np; ++i) {
        // Drawn after frames and activations, at the creation height if there is one. Destroyed
        // participants get no copy in the bottom row.
        draw_participant(i, created_at[i] >= 0 ? created_at[i] : top0);
        if (destroyed_at[i] < 0) draw_participant(i, bottom_top);
    }
    // Must follow everything drawn into svg, since later SVG elements cover earlier ones, and must
    // precede the shift, so that messages and notes move along.
    svg.body += front.body;
    // Nothing drawn outside the picture: shift right where something stands out on the left.
    double shift = -std::min(0.0, min_x);
    // With min_x at -30 and max_x at 500 the shift is 30 and the width 530.
    double width_total = max_x + shift;
    if (!d.title.empty())
        svg.text(width_total / 2 - shift, kTop + 15, {d.title}, 18, th.text_color, TextAnchor::Middle, true);
    // Moves the whole body, the title included, which is why the title's x has the shift
    // subtracted beforehand. Anything added after this call would be out of place.
    shift_body(svg, shift);
    return svg.finish(width_total, height);
}

}  // namespace qv
