// Read-only views of a note: title, first heading, file stem, open tasks,
// word count, first image and the one-line preview. Nothing is cached.
#include <string>

#include <unicode/uchar.h>

#include "store/image_line.hpp"
#include "store/lines.hpp"
#include "store/note.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// ASCII is answered by plain comparisons, and only the rest asks the Unicode tables. Digits of
// other scripts count, as do number signs such as "½", which falls under U_OTHER_NUMBER.
bool is_letter_or_number(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (is_letter(c)) return true;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_space(char32_t c) {
    // The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
    // return.
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return is_white_space(c);
}

// Calls f(piece) for each run of non-white-space characters.
template <class F>
void for_each_word(std::string_view s, F&& f) {
    std::size_t i = 0, start = 0;
    bool in_word = false;
    while (i < s.size()) {
        // next_code_point moves i past the character, so its first byte is noted beforehand: a
        // word starts at that byte, or ends just before it.
        const std::size_t at = i;
        const char32_t c = next_code_point(s, i);
        if (is_space(c)) {
            if (in_word) f(s.substr(start, at - start));
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            start = at;
        }
    }
    // A word that runs to the end of the text has no white space after it to report it.
    if (in_word) f(s.substr(start));
}

// Works in one pass from left to right and does not search the joined result again. `what` must
// not be empty, since pos would then never advance.
void remove_all(std::string& s, std::string_view what) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = s.find(what, pos);
        if (at == std::string::npos) break;
        out.append(s, pos, at - pos);
        pos = at + what.size();
    }
    // A match leaves pos at what.size() or more, so 0 means that nothing was found and s can stay
    // as it is.
    if (pos == 0) return;
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

// One content line of the preview as plain text.
std::string clean_preview_line(std::string_view line) {
    std::string_view t = line;
    while (!t.empty() && t.front() == '#') t.remove_prefix(1);
    t = trim(t);
    // The task forms stand before "- ", which would otherwise come off first and leave "[ ] " in
    // the text. The loop does not stop at a match, so "- > a" loses both prefixes.
    for (const std::string_view prefix : {"- [ ] ", "- [x] ", "- [X] ", "* ", "- ", "> ", "+ "})
        if (starts_with(t, prefix)) t.remove_prefix(prefix.size());

    std::string s(t);
    for (const std::string_view mark : {"**", "__", "==", "~~", "`"}) remove_all(s, mark);

    // Links [text](target) become their text; bars become spaces.
    std::string linked;
    linked.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '[') {
            const std::size_t close = s.find(']', i + 1);
            // Without "(" right after the "]", or without a later ")", the "[" is kept as ordinary
            // text.
            if (close != std::string::npos && close + 1 < s.size() && s[close + 1] == '(') {
                const std::size_t paren = s.find(')', close + 2);
                if (paren != std::string::npos) {
                    linked.append(s, i + 1, close - i - 1);
                    // The loop's own ++i then steps over the ")": in "[a](b) c" i becomes 5 and
                    // reading goes on at the space.
                    i = paren;
                    continue;
                }
            }
            linked += c;
        } else if (c == '|') {
            linked += ' ';
        } else {
            linked += c;
        }
    }

    std::string out;
    out.reserve(linked.size());
    // Rejoining the words closes the gaps that removed marks and bars leave; a line with nothing
    // else comes out empty, and preview() passes over it.
    for_each_word(linked, [&](std::string_view w) {
        if (!out.empty()) out += ' ';
        out.append(w);
    });
    return out;
}

}  // namespace

// Tries the "title" property, then the first heading, then the file stem, and falls back to a
// fixed word.
std::string Note::title() const {
    for (const FrontmatterEntry& e : frontmatter) {
        if (!equals_ignore_ascii_case(e.key, "title")) continue;
        const std::string* text = nullptr;
        if (const auto* t = e.value.as_text())
            text = &t->text;
        else if (const auto* l = e.value.as_list(); l && !l->items.empty())
            text = &l->items.front();
        if (text && !is_blank(*text)) return *text;
        // Only the first "title" key counts: when its value is blank, raw or an empty list, a
        // later duplicate is not tried.
        break;
    }
    if (std::optional<std::string> heading = first_heading()) return std::move(*heading);
    std::string stem = file_stem();
    if (!stem.empty()) return stem;
    return "Unbenannt";
}

std::optional<std::string> Note::first_heading() const {
    std::optional<std::string> result;
    for_each_line(body, [&](std::string_view line) {
        if (is_blank(line)) return true;
        const std::string_view t = trim(line);
        if (starts_with(t, "# ")) {
            const std::string_view rest = trim(t.substr(2));
            if (!rest.empty()) result = std::string(rest);
        }
        // The first line that is not blank decides: if it is "## Sub", there is no heading even
        // when "# Top" follows.
        return false;
    });
    return result;
}

std::string Note::file_stem() const {
    const fs::path name = path.filename();
    if (name.empty()) return {};
    return to_valid_utf8(name.stem().native());
}

bool Note::has_open_task() const {
    bool found = false;
    for_each_line(body, [&](std::string_view line) {
        const std::string_view t = trim_start(line);
        // Overwritten for each line, but the walk ends at the first hit, so a true value stays.
        found = starts_with(t, "- [ ]") || starts_with(t, "* [ ]");
        return !found;
    });
    return found;
}

std::size_t Note::word_count() const {
    std::size_t count = 0;
    for_each_word(body, [&](std::string_view w) {
        std::size_t i = 0;
        while (i < w.size()) {
            if (is_letter_or_number(next_code_point(w, i))) {
                ++count;
                // Leaves only the callback, so a run counts once; "- [ ] buy 2 eggs" gives 3, as
                // "-", "[" and "]" hold no letter or number.
                return;
            }
        }
    });
    return count;
}

std::optional<std::string> Note::first_image() const {
    std::optional<std::string> result;
    for_each_line(body, [&](std::string_view line) {
        if (auto img = parse_image_line(line)) {
            result = std::move(img->target);
            return false;
        }
        return true;
    });
    return result;
}

std::string Note::preview(std::size_t max_chars) const {
    std::string out;
    bool seen_content = false;
    for_each_line(body, [&](std::string_view line) {
        const std::string_view t = trim(line);
        if (t.empty() || starts_with(t, "```")) return true;
        // A "# " heading is left out only as the first content; later ones are kept without their
        // "#". Fence lines before it do not count as content.
        if (!seen_content && starts_with(t, "# ")) {
            seen_content = true;
            return true;
        }
        seen_content = true;
        if (parse_image_line(t)) return true;
        // Drops the line between a table's header and its rows, such as "| --- | --- |".
        if (starts_with(t, "|") && t.find("---") != std::string_view::npos) return true;
        const std::string cleaned = clean_preview_line(t);
        if (!cleaned.empty()) {
            if (!out.empty()) out += ' ';
            out += cleaned;
        }
        // Enough text to decide the cut: stop reading.
        return out.size() <= max_chars || char_count(out) <= max_chars;
    });
    if (char_count(out) <= max_chars) return out;
    // max_chars counts characters, not bytes, and the ellipsis comes on top: "abc def" cut at 4
    // loses the trailing space and becomes "abc…".
    std::string cut(trim_end(std::string_view(out).substr(0, byte_offset_of_char(out, max_chars))));
    cut += "\u2026";
    return cut;
}

}  // namespace qv
