/*
 * Recognises a whole-line Markdown image by cutting the trimmed line at its markers, and gives
 * nullopt as soon as one is missing.
 */
#include "store/image_line.hpp"

#include "store/text.hpp"

namespace qv {

std::optional<ImageLine> parse_image_line(std::string_view line) {
    const std::string_view t = trim(line);
    if (!starts_with(t, "![")) return std::nullopt;
    const std::string_view rest = t.substr(2);
    // The first "](" ends the alt text, whereas the target runs to the last ")", so "![x](a
    // (1).png)" yields "a (1).png".
    const std::size_t mid = rest.find("](");
    if (mid == std::string_view::npos) return std::nullopt;
    const std::string_view alt = rest.substr(0, mid);
    const std::string_view part = rest.substr(mid + 2);
    // The part must end with its last closing parenthesis.
    const std::size_t close = part.rfind(')');
    if (part.empty() || close != part.size() - 1) return std::nullopt;
    std::string_view target = trim(part.substr(0, close));
    // Only a space followed by a quote starts a title; other spaces stay in the target.
    if (const std::size_t title = target.find(" \""); title != std::string_view::npos)
        target = target.substr(0, title);
    while (!target.empty() && target.front() == '<') target.remove_prefix(1);
    while (!target.empty() && target.back() == '>') target.remove_suffix(1);
    if (target.empty()) return std::nullopt;
    return ImageLine{std::string(alt), std::string(target)};
}

}  // namespace qv
