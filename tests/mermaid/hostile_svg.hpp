#pragma once
// The check every hostile-text test makes: the source renders, its markup
// comes out escaped, and the SVG refers to nothing outside itself.
#include <gtest/gtest.h>

#include <string>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/mermaid.hpp"

namespace qv::hostile {

inline const std::string evil = "<image href='/etc/passwd'/>";

inline void expect_escaped_and_self_contained(const std::string& src, const MermaidColors& colors) {
    auto svg = mermaid_to_svg(src, mermaid_default_theme());
    ASSERT_TRUE(svg.ok()) << src << " → " << svg.error();
    EXPECT_EQ(svg->find("<image"), std::string::npos) << src;
    EXPECT_EQ(svg->find(" href=\""), std::string::npos) << src;
    EXPECT_EQ(svg->find("xlink"), std::string::npos) << src;
    EXPECT_EQ(svg->find("url("), std::string::npos) << src;
    if (src.find(evil) != std::string::npos) {
        EXPECT_NE(svg->find("&lt;image"), std::string::npos) << src;  // wrapped labels may split the rest
    }
    auto img = render_mermaid(src, colors, 1);
    EXPECT_TRUE(img.ok()) << src << " → " << (img.ok() ? "" : img.error());
}

}  // namespace qv::hostile
