/*
 * Keeps relative links in note text working when the note moves to another folder.
 * rewrite_relative_links scans for targets, passes over external ones, and takes each other target
 * through a fixed chain: decode, join to the old folder, normalise, express relative to the new
 * folder, encode. Paths are compared component by component, which relies on normalize_path having
 * removed "." and ".." first.
 */
#include "store/links.hpp"

#include <vector>

#include "store/text.hpp"

namespace qv {

namespace {


// The root "/" of an absolute path comes out as a component of its own, so two absolute paths
// share at least that one.
std::vector<std::filesystem::path> components(const std::filesystem::path& p) {
    std::vector<std::filesystem::path> parts;
    for (const auto& c : p) parts.push_back(c);
    return parts;
}

// Text of one component for a relative link: names as UTF-8 (ill-formed bytes
// replaced), the root as "/".
std::string component_text(const std::filesystem::path& c) {
    if (c.has_root_directory() && !c.has_filename()) return "/";
    return to_valid_utf8(c.native());
}

}  // namespace

std::string percent_decode_link(std::string_view target) {
    // "%25" has to come last: a file name holding a literal "%20" is encoded as "%2520", and
    // decoding "%25" first would turn it into "%20" and then into a space.
    std::string s = replace_all(target, "%20", " ");
    s = replace_all(s, "%28", "(");
    s = replace_all(s, "%29", ")");
    return replace_all(s, "%25", "%");
}

std::string percent_encode_link(std::string_view text) {
    // "%" goes first, or the percent signs added by the later steps would be encoded again.
    std::string s = replace_all(text, "%", "%25");
    s = replace_all(s, " ", "%20");
    s = replace_all(s, "(", "%28");
    return replace_all(s, ")", "%29");
}

bool is_external_link(std::string_view target) {
    if (target.empty()) return false;
    std::string lower = ascii_lower(target);
    for (std::string_view scheme : {"http://", "https://", "mailto:", "data:", "file:"})
        if (starts_with(lower, scheme)) return true;
    if (lower[0] == '#' || lower[0] == '/') return true;
    return lower.find(":\\") != std::string::npos;
}

std::filesystem::path normalize_path(const std::filesystem::path& path) {
    // The root is kept apart from the names, so no ".." can remove it: "/a/../../b.png" becomes
    // "/b.png".
    std::filesystem::path prefix = path.root_path();  // drive/share prefix and root
    std::vector<std::filesystem::path> names;
    for (const auto& c : path.relative_path()) {
        const auto& s = c.native();
        if (s.empty() || s == ".") continue;
        if (s == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(c);
    }
    std::filesystem::path out = prefix;
    for (const auto& n : names) out /= n;
    return out;
}

std::string relative_path_between(const std::filesystem::path& from_folder,
                                  const std::filesystem::path& target) {
    auto from = components(normalize_path(from_folder));
    auto to = components(normalize_path(target));
    std::size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
    std::string out;
    auto add = [&out](const std::string& part) {
        if (!out.empty()) out += '/';
        out += part;
    };
    // One ".." for each folder left after the common part: from "/v/Notizen/2024" to
    // "/v/Bilder/a.png" two components are shared, which gives "../../Bilder/a.png".
    for (std::size_t i = common; i < from.size(); ++i) add("..");
    for (std::size_t i = common; i < to.size(); ++i) add(component_text(to[i]));
    return out;
}

namespace {

// True when `path` equals `folder` or lies below it, both already normalised.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // Whole components are compared, so "/v/Bilder2" does not count as lying within "/v/Bilder".
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

std::string rewrite_relative_links(std::string_view text, const std::filesystem::path& old_folder,
                                   const std::filesystem::path& new_folder,
                                   const std::filesystem::path* keep_inside) {
    const std::filesystem::path inside = keep_inside ? normalize_path(*keep_inside) : std::filesystem::path();
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find("](", pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        const std::size_t start = open + 2;
        // Copies everything up to and including the "](", so each branch below only has to add the
        // target and its ")".
        out.append(text.substr(pos, start - pos));
        // The first ")" ends the target, which is why percent_encode_link writes parentheses in
        // names as "%28" and "%29".
        const std::size_t close = text.find(')', start);
        if (close == std::string_view::npos) {
            pos = start;
            continue;
        }
        const std::string_view target = text.substr(start, close - start);
        pos = close + 1;
        if (target.empty() || target.find('\n') != std::string_view::npos || is_external_link(target)) {
            out.append(target);
            out += ')';
            continue;
        }
        std::string_view path_part = target;
        std::string_view title_part;
        // The title keeps its leading space: a.png "T" splits into a.png and the rest from the
        // space on, which is appended unchanged after the new path.
        const std::size_t space = target.find(' ');
        if (space != std::string_view::npos && starts_with(trim_start(target.substr(space)), "\"")) {
            path_part = target.substr(0, space);
            title_part = target.substr(space);
        }
        // With old folder "/v/A" and new folder "/v/A/Sub", "../Bilder/Bild%201.png" resolves to
        // "/v/Bilder/Bild 1.png" and is written as "../../Bilder/Bild%201.png".
        const std::filesystem::path resolved =
            normalize_path(old_folder / std::filesystem::path(percent_decode_link(path_part)));
        if (keep_inside && lies_within(resolved, inside)) {
            out.append(target);
            out += ')';
            continue;
        }
        out += percent_encode_link(relative_path_between(new_folder, resolved));
        out.append(title_part);
        out += ')';
    }
}

}  // namespace qv
