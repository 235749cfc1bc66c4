#pragma once
// Sources that must not render, each with a piece of the error text it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/mermaid/mermaid.hpp"

namespace qv::error_cases {

struct Case {
    std::string source;
    std::string part;
};

inline void expect_errors(const std::vector<Case>& cases) {
    const MermaidColors colors{{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 255, 255}, false};
    for (const auto& c : cases) {
        auto r = render_mermaid(c.source, colors, 1);
        ASSERT_FALSE(r.ok()) << c.source;
        EXPECT_NE(r.error().find(c.part), std::string::npos) << c.source << " → " << r.error();
    }
}

}  // namespace qv::error_cases
