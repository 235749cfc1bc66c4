/*
 * Splits an SVG into a picture without its simple texts and a list of text runs, which Pango then
 * draws onto a cairo context. split_text_layer walks the tags once, keeping a stack of scopes that
 * carry offset, font family and whether texts may be taken. A text whose attributes and content
 * are fully understood becomes a run in root coordinates and leaves the SVG; one that is not stays
 * there as written. Markup the walk can't follow gives back the whole input with no runs.
 * draw_text_layer paints the runs in document order, placing each by its baseline and anchor.
 */
#include "editor/mermaid/text_layer.hpp"

#include <pango/pangocairo.h>

#include <charconv>
#include <cmath>
#include <optional>

#include "editor/mermaid/colors.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

using Attrs = std::vector<std::pair<std::string_view, std::string_view>>;

// The attributes of an opening tag ("<name a="1" b='2'>"); nullopt when it
// is not written as expected.
std::optional<Attrs> attributes(std::string_view tag) {
    // The values are slices of `tag` with references such as &amp; left undecoded, so they must
    // not outlive the string the tag came from.
    Attrs out;
    std::size_t p = tag.find_first_of(" \t\n/>");
    while (p < tag.size()) {
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t' || tag[p] == '\n' || tag[p] == '\r')) ++p;
        if (p >= tag.size() || tag[p] == '>' || tag[p] == '/') break;
        std::size_t eq = tag.find('=', p);
        if (eq == std::string_view::npos || eq + 1 >= tag.size()) return std::nullopt;
        char q = tag[eq + 1];
        if (q != '"' && q != '\'') return std::nullopt;
        // Callers end a tag at the first '>', so a raw '>' inside a value cuts the tag short. The
        // closing quote is then not found, and the tag is refused rather than misread.
        std::size_t close = tag.find(q, eq + 2);
        if (close == std::string_view::npos) return std::nullopt;
        out.emplace_back(trim(tag.substr(p, eq - p)), tag.substr(eq + 2, close - eq - 2));
        p = close + 1;
    }
    return out;
}

bool hex_color(std::string_view s, TextRun& run) {
    const auto c = parse_hex_color(std::string(trim(s)));
    if (!c) return false;
    run.r = c->r / 255.0;
    run.g = c->g / 255.0;
    run.b = c->b / 255.0;
    return true;
}

// Calls `prop(name, value)` for each "name:value" of a style; false when one
// is not accepted.
template <class Prop>
bool each_property(std::string_view style, Prop prop) {
    std::size_t p = 0;
    while (p < style.size()) {
        std::size_t semi = style.find(';', p);
        // The last declaration needs no semicolon: without one it runs to the end of the style.
        std::string_view decl = style.substr(p, semi == std::string_view::npos ? std::string_view::npos : semi - p);
        p = semi == std::string_view::npos ? style.size() : semi + 1;
        // Blank pieces are skipped, so "a:b;;" or a trailing semicolon does not count as a bad
        // declaration.
        if (trim(decl).empty()) continue;
        std::size_t colon = decl.find(':');
        if (colon == std::string_view::npos || !prop(trim(decl.substr(0, colon)), trim(decl.substr(colon + 1))))
            return false;
    }
    return true;
}

// XML character references of a text's content; nullopt for anything else.
std::optional<std::string> decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        std::size_t semi = s.find(';', i);
        // The longest reference needed, "&#x10FFFF;", has its semicolon 9 characters after the
        // ampersand, so a limit of 10 admits it while a stray ampersand far from a semicolon is
        // refused.
        if (semi == std::string_view::npos || semi - i > 10) return std::nullopt;
        std::string_view e = s.substr(i + 1, semi - i - 1);
        if (e == "amp") out += '&';
        else if (e == "lt") out += '<';
        else if (e == "gt") out += '>';
        else if (e == "quot") out += '"';
        else if (e == "apos") out += '\'';
        else if (e.size() > 1 && e[0] == '#') {
            unsigned long cp = 0;
            bool hexa = e[1] == 'x';
            auto [end, ec] = std::from_chars(e.data() + (hexa ? 2 : 1), e.data() + e.size(), cp, hexa ? 16 : 10);
            // The digits must fill the whole reference: "&#12a;" stops at the 'a' and fails. Zero,
            // surrogates and values past U+10FFFF are refused too, so append_utf8 gets a valid
            // code point.
            if (ec != std::errc() || end != e.data() + e.size() || cp == 0 || cp >= 0x110000 || (cp >= 0xD800 && cp <= 0xDFFF))
                return std::nullopt;
            append_utf8(out, static_cast<char32_t>(cp));
        } else {
            return std::nullopt;
        }
        // Stops on the semicolon; the loop's own increment then steps past it.
        i = semi;
    }
    return out;
}

// What an open element hands down to its children. Each child starts from a copy of its parent's
// scope, so offsets add up, and once `plain` is false it stays false for everything inside.
struct Scope {
    std::string name;
    double dx = 0, dy = 0;
    std::string family;
    bool plain = true;  // a text in here may be taken
};

// translate(a) or translate(a,b) / translate(a b)
bool translation(std::string_view t, double& dx, double& dy) {
    t = trim(t);
    if (!t.starts_with("translate(") || !t.ends_with(")")) return false;
    // Cuts off the 10 characters of "translate(" and the closing bracket: "translate(12,5)" has 15
    // characters, so 4 are taken, "12,5". The separator at 2 then gives dx 12 and dy 5.
    std::string_view in = t.substr(10, t.size() - 11);
    std::size_t sep = in.find_first_of(", ");
    auto a = read_px_number(in.substr(0, sep));
    if (!a) return false;
    // Set before the second number is checked, so dx may have changed even when the result is
    // false; the caller must then not rely on the offset.
    dx = *a;
    dy = 0;
    if (sep != std::string_view::npos) {
        auto b = read_px_number(trim(in.substr(sep + 1)));
        if (!b) return false;
        dy = *b;
    }
    return true;
}

// A "font-weight" or "font-style" value into `bold` / `italic`; false for any other property or value.
bool font_property(std::string_view name, std::string_view value, bool& bold, bool& italic) {
    if (name == "font-weight") {
        if (value != "bold" && value != "normal" && value != "700" && value != "400") return false;
        bold = value == "bold" || value == "700";
        return true;
    }
    if (name == "font-style") {
        if (value != "italic" && value != "normal") return false;
        italic = value == "italic";
        return true;
    }
    return false;
}

// The content of a text: character data and "<tspan style=…>…</tspan>"
// children that set only weight and style, one level deep.
bool read_content(std::string_view content, TextRun& run) {
    // Text is decoded piece by piece into run.text, and spans record byte offsets in that decoded
    // text, not in the markup. For "a &amp; " followed by a tspan holding "b", the text is "a & b"
    // and the span covers bytes 4 to 5, the end not included.
    std::size_t p = 0;
    while (p < content.size()) {
        std::size_t lt = content.find('<', p);
        auto text = decode(content.substr(p, lt == std::string_view::npos ? std::string_view::npos : lt - p));
        if (!text) return false;
        run.text += *text;
        if (lt == std::string_view::npos) break;
        std::size_t gt = content.find('>', lt);
        if (gt == std::string_view::npos) return false;
        std::string_view tag = content.substr(lt, gt - lt + 1);
        // The character after "<tspan" is checked so that a longer name starting the same way is
        // not taken for a tspan. Other tags, stray closing tags and comments fail here as well.
        if (!tag.starts_with("<tspan") || tag.ends_with("/>") || (tag.size() > 6 && tag[6] != ' ' && tag[6] != '>'))
            return false;
        auto attrs = attributes(tag);
        if (!attrs) return false;
        // Starts from the text's own weight and style, so a tspan that sets just one of them keeps
        // the other. This is why run.bold and run.italic must be final before this function is
        // called.
        TextSpan span{run.text.size(), 0, run.bold, run.italic};
        for (const auto& [k, v] : *attrs) {
            if (k != "style") return false;
            bool ok = each_property(v, [&](std::string_view name, std::string_view value) {
                return font_property(name, value, span.bold, span.italic);
            });
            if (!ok) return false;
        }
        std::size_t close = content.find("</tspan>", gt);
        if (close == std::string_view::npos) return false;
        std::string_view inner = content.substr(gt + 1, close - gt - 1);
        // The first "</tspan>" was searched for, so a nested tspan shows up as a '<' in here and
        // the text is refused.
        if (inner.find('<') != std::string_view::npos) return false;
        auto piece = decode(inner);
        if (!piece) return false;
        run.text += *piece;
        span.end = run.text.size();
        // An empty tspan adds no characters and would give a span of zero length, so it is
        // dropped.
        if (span.end > span.begin) run.spans.push_back(span);
        p = close + 8;
    }
    return true;
}

// All or nothing: one attribute, property or piece of content that is not understood gives
// nullopt, and the half-filled run is thrown away. Dropping it silently would draw the text
// differently from what the SVG asks for.
std::optional<TextRun> plain_text(const Attrs& attrs, const Scope& scope, std::string_view content) {
    if (!scope.plain) return std::nullopt;
    TextRun run;
    // The inherited family is a default that a font-family in the text's own style replaces.
    run.family = scope.family;
    bool has_size = false, has_fill = false;
    for (const auto& [k, v] : attrs) {
        if (k == "x" || k == "y") {
            auto n = read_px_number(v);
            if (!n) return std::nullopt;
            (k == "x" ? run.x : run.y) = *n;
        } else if (k == "text-anchor") {
            if (v == "start") run.anchor = -1;
            else if (v == "middle") run.anchor = 0;
            else if (v == "end") run.anchor = 1;
            else return std::nullopt;
        } else if (k == "style") {
            bool ok = each_property(v, [&](std::string_view name, std::string_view value) {
                if (name == "font-size") {
                    auto n = read_px_number(value);
                    if (!n || *n <= 0) return false;
                    run.px = *n;
                    has_size = true;
                    return true;
                }
                if (name == "fill") return has_fill = hex_color(value, run);
                if (name == "font-family") {
                    // Values arrive undecoded, so a quoted family name would still hold its quotes
                    // or references and could not go to Pango as it is.
                    if (value.find_first_of("&'\"") != std::string_view::npos) return false;
                    run.family = std::string(value);
                    return true;
                }
                return font_property(name, value, run.bold, run.italic);
            });
            if (!ok) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Size and fill must stand on the text itself, since scopes do not carry them; the family may
    // come from either place.
    if (!has_size || !has_fill || run.family.empty()) return std::nullopt;
    // the text's own style is known now: its pieces start from it
    if (!read_content(content, run)) return std::nullopt;
    run.x += scope.dx;
    run.y += scope.dy;
    return run;
}

}  // namespace

TextLayer split_text_layer(std::string_view svg) {
    // The answer for markup that can't be followed: the input unchanged and no runs. Handing out
    // the partly built result instead would lose text or leave the SVG cut off.
    TextLayer whole{std::string(svg), {}};
    TextLayer out;
    out.svg.reserve(svg.size());
    std::vector<Scope> stack;
    std::size_t p = 0;
    while (p < svg.size()) {
        std::size_t lt = svg.find('<', p);
        if (lt == std::string_view::npos) {
            out.svg.append(svg.substr(p));
            break;
        }
        out.svg.append(svg.substr(p, lt - p));
        // Comments, CDATA sections and declarations may hold '<' and '>' that are not tags, which
        // would mislead the scan below.
        if (svg.substr(lt).starts_with("<!") || svg.substr(lt).starts_with("<?")) return whole;
        std::size_t gt = svg.find('>', lt);
        if (gt == std::string_view::npos) return whole;
        std::string_view tag = svg.substr(lt, gt - lt + 1);
        p = gt + 1;
        if (tag.starts_with("</")) {
            std::string_view name = trim(tag.substr(2, tag.size() - 3));
            if (stack.empty() || stack.back().name != name) return whole;
            stack.pop_back();
            out.svg.append(tag);
            continue;
        }
        std::size_t name_end = tag.find_first_of(" \t\n/>", 1);
        std::string_view name = tag.substr(1, name_end - 1);
        bool self_closing = tag.ends_with("/>");
        auto attrs = attributes(tag);
        if (!attrs) return whole;
        if (name == "text" && !self_closing) {
            std::size_t close = svg.find("</text>", p);
            if (close == std::string_view::npos) return whole;
            std::string_view content = svg.substr(p, close - p);
            Scope here = stack.empty() ? Scope{} : stack.back();
            if (auto run = plain_text(*attrs, here, content)) {
                out.runs.push_back(std::move(*run));
                // Neither the tag nor its content goes into out.svg, so the text is not drawn
                // twice. The 7 is the length of "</text>".
                p = close + 7;
                continue;
            }
            // left to the SVG rasteriser, children and all
            out.svg.append(tag);
            out.svg.append(content);
            out.svg.append("</text>");
            p = close + 7;
            continue;
        }
        out.svg.append(tag);
        // Has no closing tag to pop it, so it must not go on the stack.
        if (self_closing) continue;
        Scope s = stack.empty() ? Scope{} : stack.back();
        s.name = std::string(name);
        if (name == "svg") {
            double x = 0, y = 0, w = -1, h = -1;
            // The viewBox is compared as text with what svg_num prints, so the same box written
            // with other spacing or number forms also rules its texts out. Without a viewBox there
            // is no scaling to check.
            std::string_view view;
            for (const auto& [k, v] : *attrs) {
                auto n = read_px_number(v);
                // An x, y, width or height that can't be read as a number falls through to the
                // last branch and makes the scope not plain.
                if (k == "x" && n) x = *n;
                else if (k == "y" && n) y = *n;
                else if (k == "width" && n) w = *n;
                else if (k == "height" && n) h = *n;
                else if (k == "viewBox") view = v;
                else if (k != "xmlns" && k != "xml:space" && k != "version") s.plain = false;
            }
            // only a viewport that draws its content at scale 1
            if (!view.empty() && view != "0 0 " + svg_num(w) + " " + svg_num(h))
                s.plain = false;
            // The position of a nested svg moves its content and adds to the offsets around it: in
            // a group moved by 5, an svg at x 20 gives dx 25, and a text at x 10 inside lands at
            // 35.
            if (!stack.empty()) {
                s.dx += x;
                s.dy += y;
            } else if (x != 0 || y != 0) {
                s.plain = false;
            }
        } else if (name == "g") {
            for (const auto& [k, v] : *attrs) {
                if (k == "transform") {
                    double dx = 0, dy = 0;
                    if (!translation(v, dx, dy)) s.plain = false;
                    // After a failed translation the sum may be off, which does no harm because
                    // the scope is no longer plain and its offset is not used for a run.
                    s.dx += dx;
                    s.dy += dy;
                } else if (k == "style") {
                    bool ok = each_property(v, [&](std::string_view n, std::string_view value) {
                        if (n == "font-family") {
                            if (value.find_first_of("&'\"") != std::string_view::npos) return false;
                            s.family = std::string(value);
                            return true;
                        }
                        // A font-size on a group is accepted and ignored, because a text is taken
                        // only when it states its own size.
                        return n == "font-size";
                    });
                    if (!ok) s.plain = false;
                } else {
                    s.plain = false;
                }
            }
        } else {
            s.plain = false;  // defs, clip paths, links …: not here
        }
        stack.push_back(std::move(s));
    }
    // An element left open means the nesting was not as assumed, so the runs found are discarded.
    if (!stack.empty()) return whole;
    return out;
}

// Draws in the current user space of `cr`, which must already have the transformation that maps
// SVG units to the target. The source colour and current point of `cr` are changed and not
// restored.
void draw_text_layer(cairo_t* cr, const std::vector<TextRun>& runs) {
    if (runs.empty()) return;
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* opts = cairo_font_options_create();
    // Without hinting, glyph shapes and advances are not snapped to whole pixels, so the text
    // keeps its proportions when the picture is scaled.
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(context, FALSE);
    // Takes over the transformation of `cr`, so it comes after the options are set and before the
    // layout is made and measured.
    pango_cairo_update_context(cr, context);
    // One layout serves all runs, so every pass must set font, text and attributes anew or those
    // of the run before would carry over.
    PangoLayout* layout = pango_layout_new(context);
    for (const auto& run : runs) {
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, run.family.c_str());
        // An absolute size is in device units, not points, so the screen's resolution does not
        // alter it. Pango counts in 1024ths: 16 px becomes 16384.
        pango_font_description_set_absolute_size(d, run.px * PANGO_SCALE);
        pango_font_description_set_weight(d, run.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, run.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(layout, d);
        // The layout keeps its own copy, so the description can be freed at once.
        pango_font_description_free(d);
        pango_layout_set_text(layout, run.text.data(), static_cast<int>(run.text.size()));
        PangoAttrList* attrs = nullptr;
        if (!run.spans.empty()) {
            attrs = pango_attr_list_new();
            for (const TextSpan& span : run.spans) {
                // Weight and style are both set even when normal, so that a span can turn off the
                // bold or italic of its run.
                PangoAttribute* w = pango_attr_weight_new(span.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                PangoAttribute* st = pango_attr_style_new(span.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
                for (PangoAttribute* a : {w, st}) {
                    // Pango counts in UTF-8 bytes with the end excluded, just as read_content
                    // recorded the spans.
                    a->start_index = static_cast<guint>(span.begin);
                    a->end_index = static_cast<guint>(span.end);
                    // The list takes ownership of the attribute, so it is not freed here.
                    pango_attr_list_insert(attrs, a);
                }
            }
        }
        // Also called with null, which clears the spans of the previous run. The layout holds its
        // own reference to a list, so ours is released next.
        pango_layout_set_attributes(layout, attrs);
        if (attrs) pango_attr_list_unref(attrs);
        PangoRectangle logical;
        // The logical box counts advances, including spaces at the ends, where the ink box would
        // cover just the visible marks and shift anchored text.
        pango_layout_get_extents(layout, nullptr, &logical);
        double w = static_cast<double>(logical.width) / PANGO_SCALE;
        double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        // With x 100 and a width of 40, the left edge is 100 for start, 80 for middle and 60 for
        // end.
        double x = run.anchor < 0 ? run.x : run.anchor == 0 ? run.x - w / 2 : run.x - w;
        cairo_set_source_rgb(cr, run.r, run.g, run.b);
        // SVG gives the baseline but Pango draws from the top left corner, so the baseline's depth
        // in the layout is taken off: y 100 with a baseline at 14.5 starts at 85.5.
        cairo_move_to(cr, x, run.y - baseline);
        pango_cairo_show_layout(cr, layout);
    }
    g_object_unref(layout);
    g_object_unref(context);
}

}  // namespace qv
