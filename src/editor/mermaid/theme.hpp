#pragma once
// The renderer's two themes: Mermaid's default (light) and dark looks.
#include <string>
#include <vector>

namespace qv {

struct MermaidTheme {
    bool dark = false;
    std::string font_family = "Segoe UI, Helvetica, Arial, sans-serif";
    double font_size = 16;
    std::string background = "#ffffff";
    std::string text_color = "#333333";          // free text: titles, message and edge labels
    std::string primary_text_color = "#333333";  // text inside nodes and boxes
    std::string node_fill = "#ECECFF";
    std::string node_stroke = "#9370DB";
    std::string line_color = "#333333";
    std::string edge_label_bg = "#e8e8e8";
    double edge_label_opacity = 0.8;
    std::string cluster_fill = "#ffffde";
    std::string cluster_stroke = "#aaaa33";
    std::string note_fill = "#fff5ad";
    std::string note_stroke = "#aaaa33";
    std::string note_text = "#333333";
    std::string actor_text = "#000000";
    std::string activation_fill = "#f4f4f4";
    std::string activation_stroke = "#666666";
    std::string frame_label_fill = "#ECECFF";  // the tag of loop / alt boxes
    std::string pie_stroke = "#000000";
    std::vector<std::string> pie_colors;
    // entity attribute rows
    std::string er_row_odd = "#ffffff", er_row_even = "#f2f2f2";
    // gantt
    std::string grid_color = "#dddddd";
    std::string section_fills[2] = {"#EAEAFF", "#FFFCD6"};  // sections 0, 4, … and 2, 6, …
    std::string task_fill = "#8a90dd", task_stroke = "#534fbc";
    std::string done_fill = "#d3d3d3", done_stroke = "#808080";
    std::string active_fill = "#bfc7ff", active_stroke = "#534fbc";
    std::string crit_fill = "#ff8888", crit_stroke = "#ff0000";
    std::string task_text = "#ffffff", task_text_outside = "#000000";
    std::string task_text_dark = "#000000";  // on done, active and crit bars
    // the colour scale of timeline sections and mindmap branches (twelve, repeating)
    std::vector<std::string> scale_colors;
    // the text on those colours, by the same index; empty: primary_text_color
    std::vector<std::string> scale_label_colors = std::vector<std::string>(12);
    std::string mindmap_root_fill = "#6c6cff", mindmap_root_text = "#ffffff";
    // journey: section and task fills (eight, repeating), actor dots, score faces
    std::vector<std::string> journey_fills;
    std::vector<std::string> actor_colors;
    std::string face_fill = "#FFF8DC", face_stroke = "#999999";
    // quadrant chart: quadrants 1 to 4 (top right, top left, bottom left, bottom right)
    std::string quadrant_fills[4] = {"#ECECFF", "#f1f1ff", "#f6f6ff", "#fbfbff"};
    std::string quadrant_border = "#c7c7f1";        // around the chart
    std::string quadrant_inner_border = "#c7c7f1";  // between the quadrants
    std::string quadrant_point = "#8686ff";
    // the texts of quadrants 1 to 4, the points, the axes and the title; empty: the theme's text colours
    std::string quadrant_texts[4], quadrant_point_text, quadrant_x_text, quadrant_y_text, quadrant_title;
    double quadrant_width = 500, quadrant_height = 500;  // the whole chart
    // timelines without sections: each period its own colour, or all the first
    bool timeline_multicolor = true;
    // xychart: the colours of the bar and line series, in order
    std::vector<std::string> xy_palette;
    // gitGraph: the colours of the branches, in order, repeated after the last
    std::vector<std::string> git_colors;
    std::string exclude_fill = "#eeeeee";    // excluded days
    std::string vert_color = "#333333";      // vertical markers

    // Settings a diagram's own configuration may change.
    double pie_text_position = 0.75;  // slice labels, 0 centre … 1 rim
    double pie_outer_stroke_width = 2;
    double pie_opacity = 0.7;
    bool gantt_compact = false;  // displayMode compact: tasks share rows
};

MermaidTheme mermaid_default_theme();
MermaidTheme mermaid_dark_theme();

struct DiagramConfig;
// What a diagram's front matter or init directive sets: the forest and neutral
// colour schemes (on the light theme; the app's palette chooses light or
// dark), theme variables with valid colours, the pie, gantt, quadrant chart
// and timeline settings.
void apply_diagram_config(MermaidTheme& theme, const DiagramConfig& config);

}  // namespace qv
