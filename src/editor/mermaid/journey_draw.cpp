/*
 * Turns the source lines of a journey into SVG text, or hands back the parser's error. Everything
 * is measured before the tasks are placed: the widest actor name in the legend sets the left edge
 * of the chart, and the tallest wrapped task name sets the height of every task box, from which
 * the rows of faces and the axis follow. Sections, tasks with their dots and faces, the axis arrow
 * and the title are then written in that order, and the picture's size is worked out last.
 */
#include <algorithm>

#include "editor/mermaid/chart_draw.hpp"
#include "editor/mermaid/journey.hpp"
#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kTaskW = 150, kTaskH = 50, kGap = 20;  // task boxes and the space between them
constexpr double kText = 14, kTitle = 20, kLegend = 14;
constexpr double kFace = 15;    // face radius
constexpr double kStep = 30;    // height of one score step
constexpr double kDot = 7;      // actor dot radius

// A face for a score: smiling above 3, neutral at 3, sad below.
void face(SvgWriter& svg, const MermaidTheme& th, double cx, double cy, int score) {
    svg.circle(cx, cy, kFace, th.face_fill, th.face_stroke, 2);
    svg.circle(cx - 5, cy - 5, 1.5, "#666666", "#666666", 1);
    svg.circle(cx + 5, cy - 5, 1.5, "#666666", "#666666", 1);
    std::string d;
    // y grows downwards in SVG, so a control point below the ends of the curve (cy + 10 against cy
    // + 2) gives a smile and one above them (cy + 1 against cy + 9) a frown.
    if (score > 3)
        d = "M" + svg_num(cx - 7) + "," + svg_num(cy + 2) + " Q" + svg_num(cx) + "," + svg_num(cy + 10) + " " +
            svg_num(cx + 7) + "," + svg_num(cy + 2);
    else if (score < 3)
        d = "M" + svg_num(cx - 7) + "," + svg_num(cy + 9) + " Q" + svg_num(cx) + "," + svg_num(cy + 1) + " " +
            svg_num(cx + 7) + "," + svg_num(cy + 9);
    else
        d = "M" + svg_num(cx - 6) + "," + svg_num(cy + 6) + " H" + svg_num(cx + 6);
    svg.path(d, {}, "#666666", 2, {}, "stroke-linecap:round");
}

}  // namespace

Result<std::string> journey_svg(const std::vector<SourceLine>& lines, const MermaidTheme& th) {
    auto parsed = parse_journey(lines);
    if (!parsed) return Error{parsed.error()};
    const Journey& j = *parsed;

    SvgWriter svg;
    svg.theme = &th;
    // A title is written at y = 30, so the chart starts lower when there is one.
    const double top = j.title.empty() ? 20 : 60;
    // the actors' legend on the left
    std::vector<TextBox> legend;
    double legend_w = 0;
    for (const auto& a : j.actors) {
        legend.push_back(text_box(th, a, kLegend));
        legend_w = std::max(legend_w, legend.back().w);
    }
    // Margin, dot, gap, text and space before the first task: a legend 100 wide gives 20 + 14 + 8
    // + 100 + 30 = 172. Short names still leave 150, and without actors 40 is enough.
    const double left = j.actors.empty() ? 40 : std::max(150.0, 20 + 2 * kDot + 8 + legend_w + 30);
    for (std::size_t i = 0; i < j.actors.size(); ++i) {
        double y = top + 10 + 22.0 * static_cast<double>(i);
        svg.circle(20 + kDot, y, kDot, cycle_color(th.actor_colors, static_cast<int>(i)), th.face_stroke, 1);
        svg.text(20 + 2 * kDot + 8, y, legend[i].lines, kLegend, th.text_color, TextAnchor::Start);
    }

    // tasks are as tall as the tallest wrapped name needs
    std::vector<TextBox> names;
    // One height for all tasks keeps their lower edges, and so the faces below, on common lines.
    double task_h = kTaskH;
    for (const auto& t : j.tasks) {
        names.push_back(wrapped_box(th, t.name, kText, kTaskW - 10));
        task_h = std::max(task_h, names.back().h + 10);
    }
    const double section_y = top, task_y = top + kTaskH + 10;
    const double face_top = task_y + task_h + 40;  // the face of score 5
    // The face of score 1 lies four steps (120) below that of score 5; the axis clears its lower
    // edge by 25.
    const double axis_y = face_top + 4 * kStep + kFace + 25;
    auto task_x = [&](std::size_t i) { return left + static_cast<double>(i) * (kTaskW + kGap); };
    // Tasks before the first section have index -1 and take the first colour.
    auto fill_of = [&](int section) { return cycle_color(th.journey_fills, std::max(section, 0)); };

    // section boxes over their runs of tasks
    for (std::size_t i = 0; i < j.tasks.size();) {
        // A run is a stretch of neighbouring tasks with the same section index. k ends at least
        // one past i, so the loop advances and k - 1 is the run's last task. A section without
        // tasks gets no box.
        std::size_t k = i;
        while (k < j.tasks.size() && j.tasks[k].section == j.tasks[i].section) ++k;
        int s = j.tasks[i].section;
        if (s >= 0) {
            // From the left edge of the first task to the right edge of the last: two tasks give
            // 150 + 20 + 150 = 320.
            double x0 = task_x(i), w = task_x(k - 1) + kTaskW - x0;
            TextBox label = wrapped_box(th, j.sections[static_cast<std::size_t>(s)], kText, w - 10);
            svg.rect(x0, section_y, w, kTaskH, fill_of(s), th.node_stroke, 1, 3);
            svg.text(x0 + w / 2, section_y + kTaskH / 2, label.lines, kText, th.primary_text_color);
        }
        i = k;
    }
    for (std::size_t i = 0; i < j.tasks.size(); ++i) {
        const JourneyTask& t = j.tasks[i];
        double x = task_x(i), cx = x + kTaskW / 2;
        // Drawn before the face, which then covers the part of the dashed line behind it.
        svg.line(cx, task_y + task_h, cx, axis_y, th.line_color, 1, "4,4");
        svg.rect(x, task_y, kTaskW, task_h, fill_of(t.section), th.node_stroke, 1, 3);
        svg.text(cx, task_y + task_h / 2, names[i].lines, kText, th.primary_text_color);
        for (std::size_t a = 0; a < t.actors.size(); ++a) {
            double dx = x + 14 + 16.0 * static_cast<double>(a);
            // Dots that would pass the right edge of the box are left out: the ninth ends at 14 +
            // 128 + 7 = 149 of 150, a tenth would end at 165.
            if (dx + kDot > x + kTaskW) break;
            svg.circle(dx, task_y, kDot, cycle_color(th.actor_colors, static_cast<int>(t.actors[a])), th.face_stroke, 1);
        }
        face(svg, th, cx, face_top + (5 - t.score) * kStep, t.score);
    }
    // Without tasks the axis is still one task wide; size() - 1 would wrap around on an empty
    // list.
    const double right = j.tasks.empty() ? left + kTaskW : task_x(j.tasks.size() - 1) + kTaskW;
    arrow(svg, {left - 20, axis_y}, {right + 20, axis_y}, th.line_color, 2);
    double width = right + 40;
    if (!j.title.empty()) {
        TextBox title = text_box(th, j.title, kTitle, true);
        svg.text(left, 30, title.lines, kTitle, th.text_color, TextAnchor::Start, true);
        width = std::max(width, left + title.w + 20);
    }
    // A long legend can reach further down than the axis, so the taller of the two decides.
    double height = std::max(axis_y + 20, top + 10 + 22.0 * static_cast<double>(j.actors.size()));
    return svg.finish(width, height);
}

}  // namespace qv
