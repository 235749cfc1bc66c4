#pragma once
// How the exporters read link and image targets: the scheme as a browser
// finds it, and which targets may never reach an exported file.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The target as a browser parses it: leading and trailing blanks and control
// characters removed, and every tab, line feed and carriage return inside it.
std::string browser_url_text(std::string_view target);

// The target's scheme in lower case ("javascript" for " JaVa\tScript:x"), or
// the empty text when it has none. A single letter before ":" counts too
// (browsers read "c:" as a scheme).
std::string url_scheme(std::string_view target);

// Targets that can run a script or reach the reader's own disk when clicked or
// shown: javascript:, vbscript:, file:, and data: other than data:image/.
bool is_forbidden_url(std::string_view target);

// http: and https: targets.
bool is_web_url(std::string_view target);

// A local path that names a place on the writer's disk by itself: "/...",
// "\...", a drive ("C:\...", "C:/...") or a share ("//host/...").
bool is_absolute_local_path(std::string_view target);

// The bytes of a data:image/ address (Base64 or percent-encoded); none for any
// other target or a malformed one.
std::optional<std::string> data_image_bytes(std::string_view target);

// Decodes every "%XX" sequence; other text stays.
std::string percent_decode_all(std::string_view text);

}  // namespace qv
