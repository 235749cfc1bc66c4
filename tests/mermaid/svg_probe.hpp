#pragma once
// Reading back what a drawer wrote: the elements of one kind in an SVG text
// and their attributes, for tests that check where things were placed.
#include <cstdlib>
#include <string>
#include <vector>

namespace qv::probe {

// Every "<tag …>" element of the text, as written.
inline std::vector<std::string> elements(const std::string& svg, const std::string& tag) {
    std::vector<std::string> out;
    const std::string open = "<" + tag + " ";
    for (std::size_t pos = svg.find(open); pos != std::string::npos; pos = svg.find(open, pos + 1))
        out.push_back(svg.substr(pos, svg.find('>', pos) - pos + 1));
    return out;
}

// An attribute's value, "" when it is missing.
inline std::string attr(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    std::size_t pos = element.find(key);
    if (pos == std::string::npos) return {};
    pos += key.size();
    return element.substr(pos, element.find('"', pos) - pos);
}

inline double num(const std::string& element, const std::string& name) {
    return std::atof(attr(element, name).c_str());
}

// The <text> element whose content is exactly `content`, "" when there is none.
inline std::string text_element(const std::string& svg, const std::string& content) {
    const std::string needle = ">" + content + "</text>";
    std::size_t end = svg.find(needle);
    if (end == std::string::npos) return {};
    std::size_t start = svg.rfind("<text ", end);
    return svg.substr(start, end - start + 1);
}

}  // namespace qv::probe
