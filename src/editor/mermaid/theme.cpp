/*
 * Builds the light and dark themes and then adapts one to a diagram's configuration. A theme
 * starts from the member defaults in the header, and the two builders add the palettes, which are
 * empty there. The configuration is applied on top in layers: first a named scheme, which replaces
 * a group of colours, then single variables and clamped numbers, so that the more specific setting
 * wins. The builder has to run first, because the length of a palette decides how many numbered
 * variables are looked up.
 */
#include "editor/mermaid/theme.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "editor/mermaid/css_color.hpp"
#include "editor/mermaid/diagram_config.hpp"

namespace qv {

// Sets only the palettes; every other light colour is the member's default. A new colour list
// needs an entry here and in the dark theme, or it stays empty there.
MermaidTheme mermaid_default_theme() {
    MermaidTheme t;
    t.pie_colors = {"#ECECFF", "#ffffde", "#b5ff20", "#b9b9ff", "#ffff78", "#d7ff8c",
                    "#8080ff", "#ffff2b", "#a5e600", "#5252ff", "#dede00", "#6b9900"};
    t.scale_colors = {"#8686ff", "#ffff78", "#d7ff86", "#c286ff", "#ff86ff", "#ff86c2",
                      "#ff8686", "#ffc286", "#c2ff86", "#86ffc2", "#86ffff", "#86c2ff"};
    t.journey_fills = {"#ECECFF", "#ffffde", "#ffecfe", "#deffe0", "#ecfffe", "#ffdee0", "#ffefec", "#defbff"};
    t.actor_colors = {"#8FBC8F", "#7CFC00", "#00FFFF", "#20B2AA", "#B0E0E6", "#FFFFE0"};
    t.xy_palette = {"#ECECFF", "#8493A6", "#FFC3A0", "#DCDDE1", "#B8E994",
                    "#D1A36F", "#C3CDE6", "#FFB6C1", "#496078", "#F8F3E3"};
    t.git_colors = {"#0000EC", "#DEDE00", "#9DEC00", "#0076EC", "#00ECEC", "#00EC76", "#EC00EC", "#EC0000"};
    return t;
}

// Overrides the light defaults one by one, so a colour not named here keeps its light value. The
// label colours of the scale and the quadrant texts are left empty on purpose of the fallback:
// they then follow the theme's text colours, which are set here.
MermaidTheme mermaid_dark_theme() {
    MermaidTheme t;
    t.dark = true;
    t.background = "#333333";
    t.text_color = "#cccccc";
    t.primary_text_color = "#cccccc";
    t.node_fill = "#1f2020";
    t.node_stroke = "#cccccc";
    t.line_color = "#d3d3d3";
    t.edge_label_bg = "#585858";
    t.edge_label_opacity = 0.8;
    t.cluster_fill = "#303030";
    t.cluster_stroke = "#cccccc";
    t.note_fill = "#2e2e45";
    t.note_stroke = "#cccccc";
    t.note_text = "#cccccc";
    t.actor_text = "#cccccc";
    t.activation_fill = "#4a4a4a";
    t.activation_stroke = "#cccccc";
    t.frame_label_fill = "#1f2020";
    t.pie_stroke = "#000000";
    t.pie_colors = {"#0b0000", "#5a1d46", "#3e4c54", "#1f2a63", "#6b5a1d", "#1d6b48",
                    "#632a1f", "#4f1d6b", "#1d5a6b", "#6b1d2e", "#3f6b1d", "#6b4a1d"};
    t.er_row_odd = "#2a2b2b";
    t.er_row_even = "#363737";
    t.grid_color = "#555555";
    t.section_fills[0] = "#3a3a52";
    t.section_fills[1] = "#4a4a36";
    t.task_fill = "#6f76c9";
    t.task_stroke = "#cccccc";
    t.done_fill = "#707070";
    t.done_stroke = "#aaaaaa";
    t.active_fill = "#4b508f";
    t.active_stroke = "#cccccc";
    t.crit_fill = "#b03a3a";
    t.crit_stroke = "#ff8888";
    t.task_text = "#ffffff";
    t.task_text_outside = "#cccccc";
    // White in spite of the name: the done, active and crit bars are darker in this theme, so
    // black text would be hard to read on them.
    t.task_text_dark = "#ffffff";
    t.scale_colors = {"#0b0000", "#4d1037", "#3f5258", "#4f2f1b", "#6e0a0a", "#3b0048",
                      "#995a01", "#154706", "#161722", "#00296f", "#01629c", "#010029"};
    t.mindmap_root_fill = "#4b508f";
    t.mindmap_root_text = "#ffffff";
    t.journey_fills = {"#1f2020", "#474a4a", "#262e2d", "#3d4a48", "#2a2a2e", "#46464f", "#2d2a26", "#4f4a40"};
    // The same as in the light theme, but repeated because the member starts out empty.
    t.actor_colors = {"#8FBC8F", "#7CFC00", "#00FFFF", "#20B2AA", "#B0E0E6", "#FFFFE0"};
    t.face_fill = "#FFF8DC";
    t.face_stroke = "#999999";
    t.quadrant_fills[0] = "#1f2020";
    t.quadrant_fills[1] = "#242525";
    t.quadrant_fills[2] = "#292a2a";
    t.quadrant_fills[3] = "#2e2f2f";
    t.quadrant_border = "#cccccc";
    t.quadrant_inner_border = "#cccccc";
    t.quadrant_point = "#9a9dd6";
    t.xy_palette = {"#3498db", "#2ecc71", "#e74c3c", "#f1c40f", "#bdc3c7",
                    "#ffffff", "#34495e", "#9b59b6", "#1abc9c", "#e67e22"};
    t.git_colors = {"#3f5fe0", "#c9c930", "#8ad12c", "#2f8fe0", "#2cc9c9", "#2cc97a", "#c94fc9", "#d94a4a"};
    t.exclude_fill = "#444444";
    t.vert_color = "#cccccc";
    return t;
}

namespace {

// A colour scheme of Mermaid's for the light theme.
struct Scheme {
    // Filled by position in the two schemes below. All ten are plain strings, so two swapped
    // values would still compile and only show as wrong colours.
    const char *node_fill, *node_stroke, *line, *cluster_fill, *cluster_stroke, *task_fill, *task_stroke, *active_fill,
        *section0, *section1;
    std::vector<std::string> pie;
};

// The line colour is a CSS name, so code that reads line_color cannot count on a "#" form.
const Scheme kForest{"#cde498", "#13540c", "green",   "#cdffb2", "#6eaa49", "#487e3a", "#13540c", "#cde498", "#6eaa49",
                     "#cdffb2",
                     {"#cde498", "#cdffb2", "#98e4c8", "#afc698", "#88a37c", "#7fc99f", "#a9d18e", "#63a26f", "#c3e6a5",
                      "#6f8f5f", "#9ad0a0", "#4f7f4f"}};
const Scheme kNeutral{"#eeeeee", "#999999", "#666666", "#f4f4f4", "#999999", "#707070", "#444444", "#cccccc", "#eeeeee",
                      "#f8f8f8",
                      {"#eeeeee", "#cccccc", "#aaaaaa", "#999999", "#dddddd", "#bbbbbb", "#888888", "#e5e5e5", "#c4c4c4",
                       "#a3a3a3", "#d4d4d4", "#777777"}};

// Some values serve twice: the node fill also colours the frame label, and the task stroke also
// outlines active tasks. Fields not assigned here, such as the note, done and crit colours, keep
// the light theme's values. The pie list is replaced whole by another of twelve, so pie1 to pie12
// remain settable afterwards.
void apply_scheme(MermaidTheme& t, const Scheme& s) {
    t.node_fill = s.node_fill;
    t.node_stroke = s.node_stroke;
    t.line_color = s.line;
    t.cluster_fill = s.cluster_fill;
    t.cluster_stroke = s.cluster_stroke;
    t.frame_label_fill = s.node_fill;
    t.task_fill = s.task_fill;
    t.task_stroke = s.task_stroke;
    t.active_fill = s.active_fill;
    t.active_stroke = s.task_stroke;
    t.section_fills[0] = s.section0;
    t.section_fills[1] = s.section1;
    t.pie_colors = s.pie;
}

// Theme variables that set one colour of the theme each.
const std::pair<std::string_view, std::string MermaidTheme::*> kColorVariables[] = {
    {"primaryColor", &MermaidTheme::node_fill},
    {"primaryBorderColor", &MermaidTheme::node_stroke},
    {"primaryTextColor", &MermaidTheme::primary_text_color},
    {"lineColor", &MermaidTheme::line_color},
    {"noteBkgColor", &MermaidTheme::note_fill},
    {"noteBorderColor", &MermaidTheme::note_stroke},
    {"noteTextColor", &MermaidTheme::note_text},
    {"actorBkg", &MermaidTheme::node_fill},
    {"actorBorder", &MermaidTheme::node_stroke},
    {"actorTextColor", &MermaidTheme::actor_text},
    {"pieStrokeColor", &MermaidTheme::pie_stroke},
    {"quadrantPointFill", &MermaidTheme::quadrant_point},
    {"quadrantPointTextFill", &MermaidTheme::quadrant_point_text},
    {"quadrantXAxisTextFill", &MermaidTheme::quadrant_x_text},
    {"quadrantYAxisTextFill", &MermaidTheme::quadrant_y_text},
    {"quadrantTitleFill", &MermaidTheme::quadrant_title},
    {"quadrantInternalBorderStrokeFill", &MermaidTheme::quadrant_inner_border},
    {"quadrantExternalBorderStrokeFill", &MermaidTheme::quadrant_border},
};

}  // namespace

// Changes the theme in place. The scheme must come before the variables, since it would otherwise
// overwrite a colour the diagram set itself.
void apply_diagram_config(MermaidTheme& t, const DiagramConfig& c) {
    // Without a theme setting this is empty and matches no scheme. A dark theme skips both schemes
    // but still takes the variables below.
    std::string scheme(c.get("config.theme").value_or(""));
    if (!t.dark && scheme == "forest") apply_scheme(t, kForest);
    else if (!t.dark && scheme == "neutral") apply_scheme(t, kNeutral);
    auto color = [&](const std::string& key, std::string& into) {
        // Without a colour for the key the field keeps what the theme or scheme gave it.
        if (auto col = c.color(key)) into = *col;
    };
    const std::string v = "config.themeVariables.";
    // Two names can share a field, and the later table row wins: with both primaryColor and
    // actorBkg set, node_fill ends up as actorBkg.
    for (const auto& [name, field] : kColorVariables) color(v + std::string(name), t.*field);
    // Counted from 1, so pie1 sets entry 0; the cScale names further down count from 0.
    for (std::size_t i = 0; i < t.pie_colors.size(); ++i) color(v + "pie" + std::to_string(i + 1), t.pie_colors[i]);
    // The current value goes in with the key, and the result is clamped: an opacity of 1.5 becomes
    // 1.
    t.pie_outer_stroke_width = std::clamp(c.number(v + "pieOuterStrokeWidth", t.pie_outer_stroke_width), 0.0, 20.0);
    t.pie_opacity = std::clamp(c.number(v + "pieOpacity", t.pie_opacity), 0.0, 1.0);
    t.pie_text_position = std::clamp(c.number("config.pie.textPosition", t.pie_text_position), 0.0, 1.0);
    for (int i = 0; i < 4; ++i) {
        const std::string q = v + "quadrant" + std::to_string(i + 1);
        color(q + "Fill", t.quadrant_fills[i]);
        color(q + "TextFill", t.quadrant_texts[i]);
    }
    t.quadrant_width = std::clamp(c.number("config.quadrantChart.chartWidth", t.quadrant_width), 100.0, 4000.0);
    t.quadrant_height = std::clamp(c.number("config.quadrantChart.chartHeight", t.quadrant_height), 100.0, 4000.0);
    for (std::size_t i = 0; i < t.scale_colors.size(); ++i) color(v + "cScale" + std::to_string(i), t.scale_colors[i]);
    // Keeps one label colour per scale colour; an entry added here is empty and so means the
    // primary text colour.
    t.scale_label_colors.resize(t.scale_colors.size());
    for (std::size_t i = 0; i < t.scale_label_colors.size(); ++i)
        color(v + "cScaleLabel" + std::to_string(i), t.scale_label_colors[i]);
    // The setting is the opposite of the field, so the field is negated on the way in and out:
    // true goes in as false, and false coming back leaves it true.
    t.timeline_multicolor = !c.flag("config.timeline.disableMulticolor", !t.timeline_multicolor);
    auto compact = [&](std::string_view key) { return c.get(key) == std::optional<std::string_view>("compact"); };
    // Any one of the three places is enough, but the value must be exactly "compact". Unlike the
    // settings above, this is assigned outright, so without it the field becomes false whatever it
    // held before.
    t.gantt_compact = compact("displayMode") || compact("config.displayMode") || compact("config.gantt.displayMode");
}

}  // namespace qv
