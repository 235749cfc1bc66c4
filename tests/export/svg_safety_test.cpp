/*
 * Feeds small SVG documents to the check that decides whether a picture is self-contained, and
 * compares each verdict with the expected one. To pass, a document must be well-formed, have an
 * svg root, and carry neither script nor references beyond itself. The separate test for what
 * looks like SVG is shown to be looser.
 */
#include "export/svg_safety.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Declares the svg and xlink namespaces and leaves the element open, so a case must append its own
// closing tag. The case ending in "<rect>" leaves it out on purpose.
const std::string kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";

TEST(SvgSafety, OnlySelfContainedScriptFreePicturesPass) {
    // The refused cases vary the spelling as well as the construct: upper case, quotes and spaces
    // inside url(), and the CSS escape \72, which stands for "r" and turns u\72l into url.
    // Animations count by the value they would set. A reference such as "#r" passes, yet an iframe
    // is refused even with a local src, and an embedded data image is refused too.
    struct Case {
        std::string svg;
        bool safe;
    } cases[] = {
        {kOpen + "<rect id=\"r\" width=\"4\" height=\"4\" style=\"fill:url(#g)\"/><use xlink:href=\"#r\"/></svg>", true},
        {"<?xml version=\"1.0\"?>\n<!-- Zeichnung -->\n" + kOpen + "<text>a &amp; b</text></svg>", true},
        {kOpen + "<foreignObject><div xmlns=\"http://www.w3.org/1999/xhtml\">Text</div></foreignObject></svg>", true},
        {kOpen + "<script>alert(1)</script></svg>", false},
        {kOpen + "<SCRIPT>alert(1)</SCRIPT></svg>", false},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"/>", false},
        {kOpen + "<rect onMouseOver=\"alert(1)\"/></svg>", false},
        {kOpen + "<a xlink:href=\"javascript:alert(1)\"><text>x</text></a></svg>", false},
        {kOpen + "<image href=\"https://example.org/x.png\"/></svg>", false},
        {kOpen + "<image xlink:href=\"data:image/png;base64,AAAA\"/></svg>", false},
        {kOpen + "<use href=\"other.svg#x\"/></svg>", false},
        {kOpen + "<rect style=\"fill:url(https://example.org/f)\"/></svg>", false},
        {kOpen + "<rect fill=\"url( 'http://x/p' )\"/></svg>", false},
        {kOpen + "<style>@import url(#x); rect{}</style></svg>", false},
        {kOpen + "<style>rect{fill:u\\72l(http://x)}</style></svg>", false},
        {kOpen + "<a><set attributeName=\"href\" to=\"javascript:alert(1)\"/></a></svg>", false},
        {kOpen + "<a><animate attributeName=\"xlink:href\" values=\"javascript:alert(1)\"/></a></svg>", false},
        {kOpen + "<foreignObject><iframe xmlns=\"http://www.w3.org/1999/xhtml\" src=\"#x\"/></foreignObject></svg>", false},
        {"<?xml-stylesheet href=\"https://example.org/s.css\"?>" + kOpen + "</svg>", false},
        {"<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + kOpen + "<text>&x;</text></svg>", false},
        {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" + kOpen + "</svg>", false},
        {"<html><body>kein svg</body></html>", false},
        {kOpen + "<rect>", false},  // not well-formed
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(svg_is_self_contained(c.svg), c.safe) << c.svg;
    // Recognising the format says nothing about the content: a document with a script element
    // still looks like SVG.
    EXPECT_TRUE(looks_like_svg(kOpen + "<script/></svg>"));
    // The hex escape ends before "P", which is no hex digit, so this is the byte 0x89 followed by
    // "PNG", as a PNG file begins.
    EXPECT_FALSE(looks_like_svg("\x89PNG"));
}

}  // namespace
}  // namespace qv
