/*
 * Finds elements and attributes by plain string search, without an XML parser. rects builds on
 * tags, which cuts out opening tags, while texts searches for itself because it also needs the
 * content up to the closing tag. Values come back as written: entities stay encoded and transforms
 * are not applied.
 */
#pragma once
// Reading back what the renderer wrote: the picture's size, its rectangles
// and its texts, to check where things were drawn.
#include <cstdlib>
#include <string>
#include <vector>

namespace qv::scan {

inline double attr(const std::string& tag, const std::string& name) {
    // The leading blank keeps "x" from matching inside "rx"; the 3 skips that blank, the equals
    // sign and the quote. A missing attribute reads as 0, just like a real 0.
    std::size_t at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? 0 : std::atof(tag.c_str() + at + name.size() + 3);
}
inline std::string attr_text(const std::string& tag, const std::string& name) {
    std::size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return {};
    at += name.size() + 3;
    return tag.substr(at, tag.find('"', at) - at);
}

// Every element `<name …>` of the document, as its opening tag.
inline std::vector<std::string> tags(const std::string& svg, const std::string& name) {
    std::vector<std::string> out;
    for (std::size_t at = svg.find("<" + name + " "); at != std::string::npos; at = svg.find("<" + name + " ", at + 1))
        out.push_back(svg.substr(at, svg.find('>', at) - at + 1));
    return out;
}

struct Rect {
    double x, y, w, h;
    std::string style;
};
inline std::vector<Rect> rects(const std::string& svg) {
    std::vector<Rect> out;
    for (const auto& t : tags(svg, "rect"))
        out.push_back({attr(t, "x"), attr(t, "y"), attr(t, "width"), attr(t, "height"), attr_text(t, "style")});
    return out;
}

struct Text {
    double x, y;
    std::string anchor, content;
};
inline std::vector<Text> texts(const std::string& svg) {
    std::vector<Text> out;
    for (std::size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
        std::size_t open_end = svg.find('>', at);
        std::string tag = svg.substr(at, open_end - at + 1);
        std::size_t close = svg.find("</text>", open_end);
        // Content is the raw text between the tags, so inner markup such as tspan stays in it.
        out.push_back({attr(tag, "x"), attr(tag, "y"), attr_text(tag, "text-anchor"), svg.substr(open_end + 1, close - open_end - 1)});
    }
    return out;
}

// The first svg tag is the root; at(0) throws when there is none.
inline double width(const std::string& svg) { return attr(tags(svg, "svg").at(0), "width"); }
inline double height(const std::string& svg) { return attr(tags(svg, "svg").at(0), "height"); }

}  // namespace qv::scan
