/*
 * Turns Markdown source into a layout job whose text equals the source byte for byte, so offsets
 * in one hold in the other; marks are never removed, only drawn tiny and transparent when hidden.
 * Layout first splits the text into lines and numbers their paragraphs, then finds the paragraph
 * holding the cursor, whose marks stay visible. Each line is then classified by its start, and the
 * rest of it goes through a recursive scan for inline marks. The style key folds the style and the
 * cursor's paragraph into one hash, using the same paragraph numbering.
 */
#include "editor/model/markdown_format.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "store/text.hpp"
#include "store/hash.hpp"

namespace qv {

namespace {

float round_pt(float v) { return std::round(v); }

TextFormat make(FontFamily fam, float size, float line_height, Rgba color) {
    TextFormat f;
    f.family = fam;
    f.size = size;
    f.line_height = line_height;
    f.color = color;
    return f;
}

float heading_size(const MarkdownStyle& st, int level) {
    float a = st.font_size;
    switch (level) {
        case 1: return 1.75f * a;
        case 2: return 1.4f * a;
        case 3: return 1.2f * a;
        default: return 1.08f * a;
    }
}

Stroke stroke(float width, Rgba c) { return Stroke{width, c}; }

// Code point before byte offset `i` (which is on a boundary), or 0 at the start.
char32_t code_point_before(std::string_view s, std::size_t i) {
    if (i == 0) return 0;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the character's first byte, looking
    // at no more than four bytes.
    std::size_t j = i - 1;
    while (j > 0 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80 && i - j < 4) --j;
    std::size_t k = j;
    return next_code_point(s, k);
}

// Unicode white space, answered without ICU for ASCII.
bool space_cp(char32_t cp) {
    if (cp < 0x80) return cp == U' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
    return is_white_space(cp);
}

// The start of `s` counts as a word start too, so in a nested span the first character after the
// outer mark qualifies, as "_" does in "**_a_**".
bool is_word_start(std::string_view s, std::size_t i) {
    if (i == 0) return true;
    char32_t prev = code_point_before(s, i);
    return prev == U'(' || space_cp(prev);
}

// Most lines start with a visible ASCII character: no need to ask Unicode.
bool starts_visible_ascii(std::string_view l) {
    return !l.empty() && static_cast<unsigned char>(l[0]) > 0x20 && static_cast<unsigned char>(l[0]) < 0x7F;
}

std::string_view fast_trim_start(std::string_view s) { return starts_visible_ascii(s) ? s : trim_start(s); }

std::size_t leading_ws_bytes(std::string_view s) { return s.size() - fast_trim_start(s).size(); }

// A line made of at least three of one of "-", "*", "_" and white space only.
bool is_rule_line(std::string_view line) {
    std::string_view lead = fast_trim_start(line);
    if (lead.empty() || (lead[0] != '-' && lead[0] != '*' && lead[0] != '_')) return false;
    const char mark = lead[0];
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        // Marks and white space may mix freely, so "- - -" is a rule with a count of 3, while one
        // other character ends the test.
        if (line[i] == mark) {
            ++count;
            ++i;
            continue;
        }
        if (!space_cp(next_code_point(line, i))) return false;
    }
    return count >= 3;
}

// A view into the caller's text. start_char is filled in only when the cursor's paragraph has to
// be found, and stays 0 otherwise.
struct Line {
    std::string_view text;
    std::size_t start_char = 0;
    std::size_t paragraph = 0;
};

// Bytes at which an inline rule may start.
constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    // Each character that can open a rule in layout_inline_spans has to be in this list, since
    // other bytes are stepped over before the rules are tried. The 'h' is for web addresses.
    for (unsigned char c : {'*', '_', '=', '~', '[', '`', '#', 'h'}) t[c] = true;
    return t;
}();


}  // namespace

TextFormat base_format(const MarkdownStyle& st) {
    return make(FontFamily::Proportional, st.font_size, round_pt(st.font_size * st.line_spacing), st.text);
}
// The line height follows the reduced size: a font size of 14 with spacing 1.5 gives 12.6 points
// and a line of 18.9, rounded to 19.
TextFormat code_format(const MarkdownStyle& st) {
    float size = 0.9f * st.font_size;
    TextFormat f = make(FontFamily::Monospace, size, round_pt(st.line_spacing * size), st.text);
    f.background = st.code_bg;
    return f;
}
TextFormat marker_format(const MarkdownStyle& st) {
    return make(FontFamily::Proportional, st.font_size, round_pt(st.font_size * st.line_spacing), st.marker);
}
TextFormat list_mark_format(const MarkdownStyle& st) {
    return make(FontFamily::Bold, st.font_size, round_pt(st.font_size * st.line_spacing), st.accent);
}
// At font size 14 a level 1 heading is 24.5 points high, with a line height of 33.075 rounded to
// 33.
TextFormat heading_format(const MarkdownStyle& st, int level) {
    float size = heading_size(st, level);
    return make(level == 1 ? FontFamily::Heavy : FontFamily::Bold, size, round_pt(size * 1.35f), st.heading);
}
// The "#" marks are smaller than the heading but share its line height. The dereference relies on
// make() having set that height.
TextFormat heading_mark_format(const MarkdownStyle& st, int level) {
    TextFormat h = heading_format(st, level);
    return make(FontFamily::Bold, 0.7f * h.size, *h.line_height, st.marker);
}
TextFormat quote_format(const MarkdownStyle& st) {
    return make(FontFamily::Italic, st.font_size, round_pt(st.font_size * st.line_spacing), st.quote_text);
}
// Hidden text keeps its bytes in the job and merely becomes almost sizeless and transparent.
// Passing the line height of the visible format keeps a row from shrinking when its marks are
// hidden.
TextFormat hidden_format(std::optional<float> line_height) {
    TextFormat f;
    f.family = FontFamily::Proportional;
    f.size = 0.1f;
    f.line_height = line_height;
    f.color = kTransparent;
    f.background = kTransparent;
    return f;
}

std::string without_whitespace(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t b = i;
        char32_t cp = next_code_point(s, i);
        if (!is_white_space(cp)) out.append(s.substr(b, i - b));
    }
    return out;
}

std::size_t count_leading_digits(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    return n;
}

// Appends each byte of `s` once and in order, whichever rules match. `f` is the format of the
// surrounding text, from which the spans found here derive theirs.
void layout_inline_spans(LayoutJob& job, std::string_view s, const TextFormat& f, const MarkdownStyle& st,
                         bool hidden) {
    TextFormat mark = f;
    mark.color = st.marker;
    if (hidden) mark = hidden_format(f.line_height);

    std::size_t plain = 0;
    std::size_t pos = 0;
    // Bytes from `plain` up to `pos` are scanned but not yet appended. Each rule that matches must
    // flush before its own runs and then set `plain` to the new `pos`, or text would be lost,
    // doubled or out of order.
    auto flush = [&] { append_run(job, s.substr(plain, pos - plain), f); };

    while (pos < s.size()) {
        bool matched = false;

        const char c = s[pos];
        if (!kSpecial[static_cast<unsigned char>(c)]) {
            ++pos;  // never a mark; ASCII marks always start a character
            continue;
        }

        // 1. Emphasis: the double mark before the single one.
        if (c == '*' || c == '_' || c == '=' || c == '~') {
            const bool twice = pos + 1 < s.size() && s[pos + 1] == c;
            // When the double mark finds no partner, the single one is still tried. In "**a*"
            // neither fits at the first star, which stays plain, and the scan then finds "*a*" as
            // italic at the second.
            for (std::size_t len : {std::size_t{2}, std::size_t{1}}) {
                if (len == 2 && !twice) continue;
                if (len == 1 && (c == '=' || c == '~')) continue;
                // Keeps the underscores inside words such as "snake_case" as plain text.
                if (c == '_' && len == 1 && !is_word_start(s, pos)) continue;
                std::string_view m = s.substr(pos, len);
                std::size_t open_end = pos + len;
                // A mark followed by a space or by the end of the text opens nothing, so the star
                // in "2 * 3" stays plain.
                if (open_end >= s.size() || s[open_end] == ' ') continue;
                std::size_t close = s.find(m, open_end);
                // Only the nearest closing mark is considered, and empty content is refused, so
                // "****" is not an empty bold span.
                if (close == std::string_view::npos || close == open_end) continue;
                if (len == 1 && s[close - 1] == ' ') continue;
                TextFormat styled = f;
                if (len == 2 && (c == '*' || c == '_')) {
                    styled.family = FontFamily::Bold;
                } else if (len == 1) {
                    styled.family = FontFamily::Italic;
                } else if (c == '=') {
                    styled.background = st.highlight_bg;
                } else {
                    // The words fade to the marker colour while the line through them keeps the
                    // colour of the surrounding text.
                    styled.color = st.marker;
                    styled.strikethrough = stroke(1.0f, f.color);
                }
                flush();
                append_run(job, m, mark);
                // The inner text starts from the styled format, so a highlight inside bold stays
                // bold; an inner mark that sets the font family replaces the outer family. The
                // recursion ends because the inner text is always shorter.
                layout_inline_spans(job, s.substr(open_end, close - open_end), styled, st, hidden);
                append_run(job, m, mark);
                pos = close + len;
                plain = pos;
                matched = true;
                break;
            }
            if (matched) continue;
        }

        // 2. Link.
        if (s[pos] == '[') {
            std::size_t mid = s.find("](", pos + 1);
            // Refuses a label containing another "[": in "[a [b](u)" the first bracket stays plain
            // and the second opens the link. Without a further "[" the search gives npos, the
            // largest value, and passes.
            if (mid != std::string_view::npos && s.find('[', pos + 1) >= mid) {
                std::size_t close = s.find(')', mid);
                if (close != std::string_view::npos) {
                    TextFormat link_mark = mark;
                    if (!hidden) link_mark.size = 0.8f * f.size;
                    TextFormat link = f;
                    link.color = st.accent;
                    link.underline = stroke(1.0f, color_at(st.accent, 0.5f));
                    flush();
                    append_run(job, s.substr(pos, 1), link_mark);
                    layout_inline_spans(job, s.substr(pos + 1, mid - pos - 1), link, st, hidden);
                    append_run(job, s.substr(mid, close + 1 - mid), link_mark);
                    pos = close + 1;
                    plain = pos;
                    continue;
                }
            }
        }

        // 3. Inline code.
        if (s[pos] == '`') {
            std::size_t close = s.find('`', pos + 1);
            if (close != std::string_view::npos) {
                TextFormat code = f;
                code.family = FontFamily::Monospace;
                code.size = 0.9f * f.size;
                code.background = st.code_bg;
                flush();
                // Visible backticks share the code's run. Hidden ones need runs of their own so
                // that they vanish while the code between them stays.
                if (!hidden) {
                    append_run(job, s.substr(pos, close + 1 - pos), code);
                } else {
                    append_run(job, s.substr(pos, 1), mark);
                    append_run(job, s.substr(pos + 1, close - pos - 1), code);
                    append_run(job, s.substr(close, 1), mark);
                }
                pos = close + 1;
                plain = pos;
                continue;
            }
        }

        // 4. Hashtag.
        if (s[pos] == '#' && is_word_start(s, pos)) {
            std::size_t i = pos + 1;
            std::size_t end = i;
            bool first = true, ok = false;
            while (i < s.size()) {
                std::size_t j = i;
                char32_t cp = next_code_point(s, j);
                bool letter = is_letter(cp);
                bool part = letter || is_digit(cp) || cp == U'-' || cp == U'/' || cp == U'_';
                if (!part) break;
                // The first character after "#" must be a letter, so "#1" is no tag, while
                // "#a-1/b" is taken whole.
                if (first) {
                    ok = letter;
                    first = false;
                    if (!ok) break;
                }
                i = j;
                end = i;
            }
            if (ok) {
                TextFormat tag = f;
                tag.color = st.tag_text;
                tag.background = st.tag_bg;
                flush();
                append_run(job, s.substr(pos, end - pos), tag);
                pos = end;
                plain = pos;
                continue;
            }
        }

        // 5. Web address.
        if (s[pos] == 'h' && (s.compare(pos, 8, "https://") == 0 || s.compare(pos, 7, "http://") == 0) &&
            is_word_start(s, pos)) {
            std::size_t i = pos;
            std::size_t end = s.size();
            while (i < s.size()) {
                std::size_t b = i;
                if (space_cp(next_code_point(s, i))) {
                    end = b;
                    break;
                }
            }
            TextFormat web = f;
            web.color = st.accent;
            flush();
            append_run(job, s.substr(pos, end - pos), web);
            pos = end;
            plain = pos;
            continue;
        }

        // 6. One character on.
        next_code_point(s, pos);
    }
    flush();
}

LayoutJob layout_markdown(std::string_view text, const MarkdownStyle& st, float wrap_width) {
    LayoutJob job;
    job.wrap_width = wrap_width;
    job.text.reserve(text.size());
    job.runs.reserve(text.size() / 8 + 4);
    const TextFormat base = base_format(st);
    // append_run drops empty text, so the single run that gives an empty field its line format is
    // added by hand.
    if (text.empty()) {
        job.runs.push_back(LayoutRun{0, 0, base});
        return job;
    }

    std::vector<Line> lines;
    const bool need_chars = st.hide_markdown && st.cursor.has_value();
    {
        std::size_t start = 0, chars = 0, paragraph = 0;
        while (true) {
            std::size_t nl = text.find('\n', start);
            std::string_view l = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
            // Counted before the line is stored, so a blank line belongs to the paragraph after
            // it: the lines of "a\n\nb" get 0, 1 and 1.
            if (!starts_visible_ascii(l) && is_blank(l)) ++paragraph;
            lines.push_back(Line{l, chars, paragraph});
            if (nl == std::string_view::npos) break;
            if (need_chars) chars += char_count(l) + 1;
            start = nl + 1;
        }
    }

    std::optional<std::size_t> active_paragraph;
    if (st.hide_markdown && st.cursor) {
        std::size_t idx = 0;
        // The start positions ascend, so the last match is the line holding the cursor, and a
        // cursor past the end lands on the last line.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].start_char <= *st.cursor) idx = i;
        active_paragraph = lines[idx].paragraph;
    }
    auto hides = [&](const Line& l) {
        if (!st.hide_markdown) return false;
        // With hiding on but no cursor, no paragraph is being edited and the marks are hidden
        // everywhere.
        if (!active_paragraph) return true;
        return l.paragraph != *active_paragraph;
    };

    const TextFormat code = code_format(st);
    const TextFormat marker = marker_format(st);
    const TextFormat list_mark = list_mark_format(st);
    bool open_fence = false;

    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::string_view line = lines[li].text;
        const bool hidden = hides(lines[li]);
        const bool last = li + 1 == lines.size();
        TextFormat nl_format = base;

        auto starts = [](std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; };

        // Tested first, because inside a fence a line is code whatever it starts with. The same
        // test opens and closes a fence, and one left open runs to the end of the text. A blank
        // line in between puts the two fence lines in different paragraphs, so one may be hidden
        // while the other shows.
        if (starts(fast_trim_start(line), "```")) {
            TextFormat f = hidden ? hidden_format(code.line_height) : code;
            append_run(job, line, f);
            nl_format = f;
            open_fence = !open_fence;
        } else if (open_fence) {
            append_run(job, line, code);
            nl_format = code;
        } else {
            std::size_t hashes = 0;
            while (hashes < line.size() && line[hashes] == '#') ++hashes;
            // The space is required, so "#tag" is no heading and reaches the hashtag rule of the
            // inline scan.
            const bool heading = hashes >= 1 && hashes <= 6 && hashes < line.size() && line[hashes] == ' ';
            // Has to be decided before the list marks, since "* * *" also starts like a bullet.
            const bool rule = is_rule_line(line);

            if (heading) {
                int level = static_cast<int>(hashes);
                TextFormat hf = heading_format(st, level);
                append_run(job, line.substr(0, hashes + 1),
                           hidden ? hidden_format(hf.line_height) : heading_mark_format(st, level));
                layout_inline_spans(job, line.substr(hashes + 1), hf, st, hidden);
                nl_format = hf;
            } else if (rule) {
                TextFormat rf = marker;
                rf.strikethrough = stroke(1.0f, st.marker);
                append_run(job, line, rf);
                nl_format = base;
            } else {
                std::size_t ws = leading_ws_bytes(line);
                append_run(job, line.substr(0, ws), base);
                std::string_view r = line.substr(ws);
                TextFormat tf = base;
                const TextFormat hidden_base = hidden_format(base.line_height);
                // Only the ">" is cut off and the rest goes on to the list tests, so ">- a" gets
                // both a quote mark and a bullet.
                if (starts(r, ">")) {
                    append_run(job, r.substr(0, 1), hidden ? hidden_base : list_mark);
                    tf = quote_format(st);
                    r = r.substr(1);
                }
                // Hides only the "- " or "* " and keeps the box itself visible, then cuts the
                // marks off `r` so that only the item's text is left.
                auto task_marks = [&](bool with_space) {
                    append_run(job, r.substr(0, 2), hidden ? hidden_base : marker);
                    append_run(job, r.substr(2, 3), list_mark);
                    if (with_space) append_run(job, r.substr(5, 1), base);
                    r = r.substr(with_space ? 6 : 5);
                };
                // Boxes come before plain bullets, which would match the same first two bytes. A
                // bare "- [ ]" has only 5 bytes, hence the size check before the sixth is taken as
                // a space.
                if (r == "- [ ]" || starts(r, "- [ ] ") || starts(r, "* [ ] ")) {
                    task_marks(r.size() >= 6);
                } else if (starts(r, "- [x] ") || starts(r, "- [X] ") || starts(r, "* [x] ") || starts(r, "* [X] ")) {
                    task_marks(true);
                    tf.color = st.marker;
                    tf.strikethrough = stroke(1.0f, st.marker);
                } else if (starts(r, "- ") || starts(r, "* ") || starts(r, "+ ")) {
                    append_run(job, r.substr(0, 2), list_mark);
                    r = r.substr(2);
                } else {
                    std::size_t d = count_leading_digits(r);
                    if (d > 0 && r.substr(d, 2) == ". ") {
                        append_run(job, r.substr(0, d + 2), list_mark);
                        r = r.substr(d + 2);
                    }
                }
                layout_inline_spans(job, r, tf, st, hidden);
                nl_format = tf;
            }
        }
        // The break takes the format of the line it ends. The last line has none, which keeps the
        // job's text equal to the source.
        if (!last) append_run(job, "\n", nl_format);
    }
    return job;
}

// Must number paragraphs exactly as layout_markdown does, or the style key would change at other
// places than the visible marks.
std::size_t paragraph_at(std::string_view text, std::size_t cursor) {
    std::size_t start = 0, chars = 0, paragraph = 0, found = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string_view l = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!starts_visible_ascii(l) && is_blank(l)) ++paragraph;
        // A line starting past the cursor ends the search before its number is taken over: in
        // "a\n\nb" the cursor at 2 gives 1, from the blank line.
        if (chars > cursor) break;
        found = paragraph;
        if (nl == std::string_view::npos) break;
        chars += char_count(l) + 1;
        start = nl + 1;
    }
    return found;
}

// Neither the text nor the wrap width goes into the hash, so equal keys mean equal layouts only
// for the same text and width.
std::uint64_t markdown_style_key(const MarkdownStyle& st, std::string_view text) {
    Fnv1a hash;
    const auto mix = [&hash](const void* p, std::size_t n) { hash.mix(p, n); };
    std::uint64_t cursor = 0;
    // Uses the paragraph, not the cursor itself, so moving within one paragraph leaves the key
    // unchanged. The added 1 keeps paragraph 0 apart from the 0 that means no paragraph is shown
    // with its marks.
    if (st.hide_markdown && st.cursor) cursor = static_cast<std::uint64_t>(paragraph_at(text, *st.cursor)) + 1;
    mix(&cursor, sizeof cursor);
    mix(&st.font_size, sizeof st.font_size);
    mix(&st.line_spacing, sizeof st.line_spacing);
    // Rgba is four single bytes without padding, so hashing its memory depends on the channel
    // values alone.
    for (const Rgba* c : {&st.text, &st.marker, &st.accent, &st.heading, &st.code_bg, &st.highlight_bg, &st.tag_bg,
                          &st.tag_text, &st.quote_text})
        mix(c, sizeof *c);
    unsigned char hide = st.hide_markdown ? 1 : 0;
    mix(&hide, 1);
    return hash.value;
}

}  // namespace qv
