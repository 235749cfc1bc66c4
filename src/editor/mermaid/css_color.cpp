/*
 * Recognises a CSS colour at the start of a text and tells how long it is, by its form for hex and
 * function notations and by a list for names. css_color builds on this and accepts a text just
 * when the colour fills it completely. Nothing is converted: the colour comes back as it was
 * written.
 */
#include "editor/mermaid/css_color.hpp"

#include "store/text.hpp"

namespace qv {
namespace {

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const std::string_view kNames[] = {
    "aliceblue",
    "antiquewhite",
    "aqua",
    "aquamarine",
    "azure",
    "beige",
    "bisque",
    "black",
    "blanchedalmond",
    "blue",
    "blueviolet",
    "brown",
    "burlywood",
    "cadetblue",
    "chartreuse",
    "chocolate",
    "coral",
    "cornflowerblue",
    "cornsilk",
    "crimson",
    "cyan",
    "darkblue",
    "darkcyan",
    "darkgoldenrod",
    "darkgray",
    "darkgreen",
    "darkgrey",
    "darkkhaki",
    "darkmagenta",
    "darkolivegreen",
    "darkorange",
    "darkorchid",
    "darkred",
    "darksalmon",
    "darkseagreen",
    "darkslateblue",
    "darkslategray",
    "darkslategrey",
    "darkturquoise",
    "darkviolet",
    "deeppink",
    "deepskyblue",
    "dimgray",
    "dimgrey",
    "dodgerblue",
    "firebrick",
    "floralwhite",
    "forestgreen",
    "fuchsia",
    "gainsboro",
    "ghostwhite",
    "gold",
    "goldenrod",
    "gray",
    "green",
    "greenyellow",
    "grey",
    "honeydew",
    "hotpink",
    "indianred",
    "indigo",
    "ivory",
    "khaki",
    "lavender",
    "lavenderblush",
    "lawngreen",
    "lemonchiffon",
    "lightblue",
    "lightcoral",
    "lightcyan",
    "lightgoldenrodyellow",
    "lightgray",
    "lightgreen",
    "lightgrey",
    "lightpink",
    "lightsalmon",
    "lightseagreen",
    "lightskyblue",
    "lightslategray",
    "lightslategrey",
    "lightsteelblue",
    "lightyellow",
    "lime",
    "limegreen",
    "linen",
    "magenta",
    "maroon",
    "mediumaquamarine",
    "mediumblue",
    "mediumorchid",
    "mediumpurple",
    "mediumseagreen",
    "mediumslateblue",
    "mediumspringgreen",
    "mediumturquoise",
    "mediumvioletred",
    "midnightblue",
    "mintcream",
    "mistyrose",
    "moccasin",
    "navajowhite",
    "navy",
    "oldlace",
    "olive",
    "olivedrab",
    "orange",
    "orangered",
    "orchid",
    "palegoldenrod",
    "palegreen",
    "paleturquoise",
    "palevioletred",
    "papayawhip",
    "peachpuff",
    "peru",
    "pink",
    "plum",
    "powderblue",
    "purple",
    "rebeccapurple",
    "red",
    "rosybrown",
    "royalblue",
    "saddlebrown",
    "salmon",
    "sandybrown",
    "seagreen",
    "seashell",
    "sienna",
    "silver",
    "skyblue",
    "slateblue",
    "slategray",
    "slategrey",
    "snow",
    "springgreen",
    "steelblue",
    "tan",
    "teal",
    "thistle",
    "tomato",
    "transparent",
    "turquoise",
    "violet",
    "wheat",
    "white",
    "whitesmoke",
    "yellow",
    "yellowgreen",
};

}  // namespace

bool is_css_color_name(std::string_view word) {
    // The longest listed name, "lightgoldenrodyellow", has 20 letters, so longer words are turned
    // down without a search.
    if (word.empty() || word.size() > 20) return false;
    // The list is in lower case, so "Red" is found as well.
    std::string low = ascii_lower(word);
    for (auto n : kNames)
        if (n == low) return true;
    return false;
}

// Returns the length of the colour, or 0 when there is none. Text may follow it, so a caller that
// wants nothing else must compare the length with the size.
std::size_t css_color_prefix(std::string_view t) {
    if (t.empty()) return 0;
    if (t[0] == '#') {
        std::size_t n = 1;
        while (n < t.size() && hex(t[n])) ++n;
        // The whole run of hex digits counts. "#12345" has five and is refused, and isn't cut down
        // to "#123".
        std::size_t digits = n - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return 0;
        return n;
    }
    std::size_t n = 0;
    while (n < t.size() && letter(t[n])) ++n;
    // No accepted word is this long, so a long run of letters is dropped before it is copied.
    if (n == 0 || n > 32) return 0;
    std::string fn = ascii_lower(t.substr(0, n));
    if (n < t.size() && t[n] == '(') {
        // Other functions, such as "url(", are refused here whatever they contain.
        if (fn != "rgb" && fn != "rgba" && fn != "hsl" && fn != "hsla") return 0;
        std::size_t close = t.find(')', n);
        if (close == std::string_view::npos) return 0;
        // Checks the characters but not the number or range of the values. The letters d, e and g
        // let the unit "deg" through; quotes, semicolons and nested parentheses are kept out.
        // "rgb(255, 0, 0)" passes with length 14.
        for (std::size_t i = n + 1; i < close; ++i) {
            char c = t[i];
            if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == ' ' || c == '%' || c == '/' || c == '-' ||
                  c == '+' || c == 'd' || c == 'e' || c == 'g'))
                return 0;
        }
        return close + 1;
    }
    // The letters are taken as one word: "red;" gives 3, but "redish" gives 0 although it begins
    // with a colour name.
    return is_css_color_name(t.substr(0, n)) ? n : 0;
}

std::optional<std::string> css_color(std::string_view text) {
    text = trim(text);
    std::size_t n = css_color_prefix(text);
    // "red 1px" is refused because the colour covers just 3 of its 7 characters. Spaces around the
    // colour are allowed and not returned.
    if (n == 0 || n != text.size()) return std::nullopt;
    return std::string(text);
}

}  // namespace qv
