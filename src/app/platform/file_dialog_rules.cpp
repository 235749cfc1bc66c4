/*
 * Builds case-blind glob patterns for the file chooser and completes the name of a saved file,
 * folding ASCII letters by hand so that the locale has no say; other bytes, such as those of UTF-8
 * umlauts, must match exactly.
 */
#include "app/platform/file_dialog_rules.hpp"

namespace qv {

namespace {
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}
}  // namespace

std::string extension_pattern(std::string_view extension) {
    std::string out = "*.";
    for (const char c : extension) {
        // Only letters differ between their two cases: "7z" becomes "*.7[zZ]".
        if (ascii_lower(c) != ascii_upper(c)) {
            out += '[';
            out += ascii_lower(c);
            out += ascii_upper(c);
            out += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            out += '[';  // a bracket holding one character matches it literally
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

std::filesystem::path with_required_extension(const std::filesystem::path& chosen,
                                              const std::vector<std::string>& extensions) {
    if (extensions.empty() || !chosen.has_filename()) return chosen;
    const std::string ext = chosen.extension().string();  // ".epub", "." or ""
    if (ext.size() > 1) {
        for (const std::string& e : extensions)
            if (equal_ignoring_ascii_case(std::string_view(ext).substr(1), e)) return chosen;
    }
    // With "epub" required, "report" and "report." both become "report.epub", while "notes.txt"
    // keeps its own ending and becomes "notes.txt.epub".
    std::string name = chosen.filename().string();
    if (!name.empty() && name.back() == '.') name.pop_back();
    // The name was a lone ".", which leaves nothing to add an extension to.
    if (name.empty()) return chosen;
    return chosen.parent_path() / (name + "." + extensions.front());
}

}  // namespace qv
