#pragma once
// The settings a diagram carries in its own source: a YAML front-matter block
// ("---" … "---") before the header and "%%{init: …}%%" directives, which may
// spread over several lines. Both are read into one flat table of dotted keys
// ("title", "displayMode", "config.theme", "config.pie.textPosition", …).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/result.hpp"

namespace qv {

struct DiagramConfig {
    std::map<std::string, std::string, std::less<>> values;

    // The value of a dotted key, or nullopt.
    std::optional<std::string_view> get(std::string_view key) const;
    // A number, or `fallback` when the key is missing or no finite number.
    double number(std::string_view key, double fallback) const;
    // "true" or "false" (any case), or `fallback` for anything else.
    bool flag(std::string_view key, bool fallback) const;
    // A valid CSS colour (see css_color), or nullopt; nothing else can reach a style.
    std::optional<std::string> color(std::string_view key) const;
};

// The source with front matter and directives blanked out (line numbers keep
// their places), and what they set.
struct ConfiguredSource {
    std::string body;
    DiagramConfig config;
};

// Fails only on a front-matter block without its closing "---".
Result<ConfiguredSource> read_diagram_config(std::string_view source);

}  // namespace qv
