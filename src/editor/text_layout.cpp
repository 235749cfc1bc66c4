/*
 * Turns a text job into positioned glyphs and rows, answers caret and hit-test queries on the
 * result, and paints it. layout_text works in passes that build on each other: fonts per run,
 * glyph advances, row breaks, the cut at a row limit, then heights and baselines. Run bounds are
 * byte offsets, while glyph, row and cursor indices count characters. The queries rely on there
 * being at least one row and on rows sorted by start and by y. At a soft wrap one index belongs to
 * two rows, and the flag in TextCursor carries the choice from the hit tests back to row_of.
 */
#include "editor/text_layout.hpp"

#include <algorithm>
#include <cmath>

#include "editor/font_provider.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// Below this size a glyph is a hidden mark.
constexpr float kVisibleSize = 1.0f;

// The size the glyphs of a run are rendered at: its own within the sizes Dear
// ImGui renders at; hidden marks are measured in a body-size font, scaled down
// (hinted advances of a one-point font would be whole points).
constexpr float kMeasureSize = 16.0f;
float rendered_size(float size) {
    return size < kVisibleSize ? kMeasureSize : std::min(size, IMGUI_FONT_SIZE_MAX);
}
// The font's glyphs at the rendered size; valid during the current frame only.
ImFontBaked* baked_for(const RunFont& r) { return r.font ? r.font->GetFontBaked(rendered_size(r.size)) : nullptr; }

// Metrics come from the font baked at the rendered size and are scaled to the drawn size. A hidden
// mark of size 0.1 baked at 16 gets scale 0.00625, so an advance of 8 shrinks to 0.05.
RunFont resolve_font(const TextFormat& f) {
    RunFont r;
    r.font = font_for(f.family, f.size);
    r.size = f.size;
    r.line_height = f.line_height.value_or(f.size);
    r.color = to_im_color(f.color);
    if (ImFontBaked* baked = baked_for(r); baked && baked->Size > 0.0f) {
        r.scale = f.size / baked->Size;
        r.ascent = baked->Ascent * r.scale;
        // Dear ImGui stores the descent as a negative number; it is flipped here so that baseline
        // + descent is the lower edge.
        r.descent = -baked->Descent * r.scale;
    } else {
        // Without a baked font the scale stays 0 and advance_of gives no width, but the row still
        // gets a plausible baseline.
        r.ascent = 0.8f * f.size;
        r.descent = 0.2f * f.size;
    }
    return r;
}

// White space, without asking Unicode for ASCII.
bool space_char(char32_t cp) {
    if (cp < 0x80) return cp == U' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
    return is_white_space(cp);
}

// Advance at the drawn size. A tab is always four spaces wide, wherever it stands on the row;
// there are no tab stops.
float advance_of(const RunFont& rf, ImFontBaked* baked, char32_t cp) {
    if (!baked) return 0.0f;
    const float scale = rf.scale;
    if (cp == U'\n') return 0.0f;
    if (cp == U'\t') return baked->GetCharAdvance(static_cast<ImWchar>(' ')) * 4.0f * scale;
    return baked->GetCharAdvance(static_cast<ImWchar>(cp)) * scale;
}

// The vertical offset of a glyph's baseline inside its own line box.
float own_baseline(const RunFont& f) { return (f.line_height - f.size) * 0.5f + f.ascent; }

}  // namespace

TextLayout layout_text(LayoutJob job, const TextLayoutOptions& options) {
    TextLayout l;
    l.job = std::move(job);
    const std::string& text = l.job.text;
    // Every glyph needs a run to point at, so a job without runs gets one default run over the
    // whole text.
    if (l.job.runs.empty()) l.job.runs.push_back(LayoutRun{0, text.size(), TextFormat{}});
    l.fonts.reserve(l.job.runs.size());
    for (const LayoutRun& r : l.job.runs) l.fonts.push_back(resolve_font(r.format));
    std::vector<ImFontBaked*> baked;
    baked.reserve(l.fonts.size());
    for (const RunFont& f : l.fonts) baked.push_back(baked_for(f));

    // Glyphs with advances.
    l.glyphs.reserve(text.size());
    {
        // `i` walks bytes, as run ends do, while each step adds one glyph. Runs must be in
        // ascending order, since `run` only moves forward; text past the last run's end keeps that
        // run's format.
        std::size_t run = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            while (run + 1 < l.job.runs.size() && i >= l.job.runs[run].end) ++run;
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            char32_t cp = byte < 0x80 ? (++i, static_cast<char32_t>(byte)) : next_code_point(text, i);
            GlyphBox g;
            g.cp = cp;
            g.run = static_cast<std::uint32_t>(run);
            g.advance = advance_of(l.fonts[run], baked[run], cp);
            l.glyphs.push_back(g);
        }
    }
    l.char_count = l.glyphs.size();
    // With no wrap width the limit is infinite, so the overflow tests below never hold.
    const float wrap = l.job.wrap_width > 0.0f ? l.job.wrap_width : std::numeric_limits<float>::infinity();

    // Rows.
    auto emit = [&](std::size_t a, std::size_t b, bool newline) {
        // Stores glyph positions along with the row. Rows must be emitted with their final bounds,
        // because x restarts at 0 for each of them.
        LaidRow row;
        row.start = a;
        row.end = b;
        row.newline = newline;
        float x = 0.0f;
        for (std::size_t k = a; k < b; ++k) {
            l.glyphs[k].x = x;
            x += l.glyphs[k].advance;
        }
        // The "\n" lies outside [a, b) but still gets a position, at the row's right edge.
        if (newline) l.glyphs[b].x = x;
        row.width = x;
        l.rows.push_back(row);
    };
    const std::size_t n = l.glyphs.size();
    std::size_t line_start = 0;
    // Runs at least once, so an empty text still yields one empty row.
    while (true) {
        std::size_t line_end = line_start;
        while (line_end < n && l.glyphs[line_end].cp != U'\n') ++line_end;
        std::size_t row_start = line_start;
        std::size_t last_break = 0;  // index after white space, 0 = none in this row
        float x = 0.0f;
        for (std::size_t k = line_start; k < line_end; ++k) {
            const GlyphBox& g = l.glyphs[k];
            bool space = space_char(g.cp);
            // White space never starts a wrap; it hangs past the limit, and row.width includes it.
            // `k > row_start` keeps at least one glyph on each row, however narrow the wrap width.
            // With glyphs 10 wide and a wrap of 50, "abc defg" overflows at "e" (50 + 10 > 50) and
            // is cut at 4, after the space.
            if (!space && k > row_start && x + g.advance > wrap) {
                // Without a break in this row the word itself is split in front of glyph k.
                std::size_t cut = last_break > row_start ? last_break : k;
                emit(row_start, cut, false);
                row_start = cut;
                last_break = 0;
                x = 0.0f;
                // Glyphs between the cut and k move to the new row, so their width is counted
                // again: in "abc defg" the "d" gives x = 10 before "e" is added.
                for (std::size_t m = cut; m < k; ++m) x += l.glyphs[m].advance;
            }
            x += g.advance;
            if (space) last_break = k + 1;
        }
        bool newline = line_end < n;
        emit(row_start, line_end, newline);
        if (!newline) break;
        line_start = line_end + 1;
        if (line_start == n) {  // a trailing "\n" leaves a final empty row
            emit(n, n, false);
            break;
        }
    }

    // Row limit with an overflow character.
    if (options.max_rows > 0 && l.rows.size() > options.max_rows) {
        l.rows.resize(options.max_rows);
        LaidRow& last = l.rows.back();
        // The overflow character takes the run of the row's last character, or, on an empty row,
        // that of the character at its start. This is settled before trimming, which may remove
        // that character.
        std::uint32_t run = last.end > last.start ? l.glyphs[last.end - 1].run
                            : (last.start < n ? l.glyphs[last.start].run : 0);
        GlyphBox ov;
        ov.cp = options.overflow_char;
        ov.run = run;
        ov.advance = advance_of(l.fonts[run], baked[run], ov.cp);
        float w = last.width;
        // Drops characters until the overflow character fits, then white space, so that it follows
        // a word directly. "abc defg" limited to one row has width 40; 40 + 10 fits in 50, the
        // space goes, and the mark sits at x = 30. The dropped glyphs stay in `glyphs`, and
        // char_count still covers the whole text.
        while (last.end > last.start && w + ov.advance > wrap) {
            --last.end;
            w -= l.glyphs[last.end].advance;
        }
        while (last.end > last.start && space_char(l.glyphs[last.end - 1].cp)) {
            --last.end;
            w -= l.glyphs[last.end].advance;
        }
        // After the cut `end` need not point at a "\n" any more, and the height pass below would
        // otherwise take in the glyph there.
        last.newline = false;
        ov.x = w;
        last.width = w + ov.advance;
        l.overflow = ov;
        l.truncated = true;
    }

    // Row heights and baselines.
    float y = 0.0f;
    for (LaidRow& row : l.rows) {
        std::size_t a = row.start;
        // The "\n" counts towards the height, so a line holding nothing else is as high as its
        // format asks.
        std::size_t b = row.newline ? row.end + 1 : row.end;
        float base = 0.0f;
        auto each = [&](auto&& fn) {
            if (a < b) {
                for (std::size_t k = a; k < b; ++k) fn(l.fonts[l.glyphs[k].run]);
            } else {
                // An empty row takes the format of the "\n" before it (or the first run).
                std::uint32_t run = a > 0 && a - 1 < n ? l.glyphs[a - 1].run : 0;
                fn(l.fonts[run]);
            }
            // The overflow character can outlive every other glyph of its run on this row, so its
            // font is measured separately.
            if (&row == &l.rows.back() && l.overflow) fn(l.fonts[l.overflow->run]);
        };
        // A row is as high as the largest line height in it. Glyphs share the
        // baseline of the tallest one; hidden marks (a tenth of a point) count
        // only with their line height, so the clean view keeps every row's height.
        float h = 0.0f;
        bool any_visible = false;
        // Half the spare line height goes above the glyphs. Size 16, line height 20, ascent 12
        // gives a baseline of 14; size 32, line height 40, ascent 24 gives 28. A row with both is
        // 40 high, and both stand on 28.
        each([&](const RunFont& f) {
            h = std::max(h, f.line_height);
            if (f.size >= kVisibleSize) {
                any_visible = true;
                base = std::max(base, own_baseline(f));
            }
        });
        if (!any_visible) base = h * 0.5f;
        row.y = y;
        row.baseline = base;
        row.height = h;
        y += h;
        l.size.x = std::max(l.size.x, row.width);
    }
    l.size.y = y;
    return l;
}

// Finds the last row starting at or before the index, which is clamped to the text. In "abc defg"
// wrapped at 4, index 4 is shown on the second row, or at the end of the first with
// prefer_prev_row. After a "\n" the flag has no effect, since the next row starts one past the
// previous end.
std::size_t row_of(const TextLayout& l, TextCursor c) {
    const auto& rows = l.rows;
    std::size_t idx = std::min(c.index, l.char_count);
    auto it = std::upper_bound(rows.begin(), rows.end(), idx,
                               [](std::size_t v, const LaidRow& r) { return v < r.start; });
    std::size_t r = it == rows.begin() ? 0 : static_cast<std::size_t>(it - rows.begin()) - 1;
    if (c.prefer_prev_row && r > 0 && rows[r].start == idx && !rows[r - 1].newline && rows[r - 1].end == idx) --r;
    if (l.truncated && idx > rows.back().end) r = rows.size() - 1;
    return r;
}

// An index outside the row is clamped to its edges. At the end of a truncated last row the result
// is the left side of the overflow character, not the row's width.
float x_of(const TextLayout& l, std::size_t row, std::size_t index) {
    const LaidRow& r = l.rows[row];
    if (index <= r.start) return 0.0f;
    if (index < r.end) return l.glyphs[index].x;
    if (l.overflow && row + 1 == l.rows.size()) return l.overflow->x;
    return r.width;
}

ImRect caret_rect(const TextLayout& l, TextCursor c) {
    std::size_t r = row_of(l, c);
    const LaidRow& row = l.rows[r];
    float x = x_of(l, r, c.index);
    return ImRect(ImVec2(x, row.y), ImVec2(x + 1.0f, row.y + row.height));
}

TextCursor index_on_row(const TextLayout& l, std::size_t row, float x) {
    const LaidRow& r = l.rows[std::min(row, l.rows.size() - 1)];
    constexpr float kHidden = 0.5f;
    // The boundary is a glyph's middle: for glyphs 10 wide, x = 14 gives index 1 and x = 16 gives
    // index 2. Glyphs narrower than kHidden are skipped, as nobody can aim at them.
    for (std::size_t k = r.start; k < r.end; ++k) {
        const GlyphBox& g = l.glyphs[k];
        if (g.advance < kHidden) continue;
        if (x < g.x + g.advance * 0.5f) {
            // Land before glyph k; hidden glyphs just before it are passed.
            return TextCursor{k, false};
        }
    }
    // The row's end: at a soft wrap it is the end of this row, not the next row's start.
    bool soft = !r.newline && &r != &l.rows.back();
    // Without the flag row_of would show this index at the start of the next row, away from the
    // point asked for.
    return TextCursor{r.end, soft};
}

TextCursor index_at(const TextLayout& l, ImVec2 p) {
    std::size_t r = 0;
    // Points above the text count as on the first row, points below it as on the last.
    if (p.y >= 0.0f) {
        r = l.rows.size() - 1;
        for (std::size_t k = 0; k < l.rows.size(); ++k) {
            if (p.y < l.rows[k].y + l.rows[k].height) {
                r = k;
                break;
            }
        }
    }
    return index_on_row(l, r, p.x);
}

TextCursor row_start(const TextLayout& l, TextCursor c) { return TextCursor{l.rows[row_of(l, c)].start, false}; }

// At a soft wrap the flag keeps the caret on this row; the bare index would put it on the next
// one.
TextCursor row_end(const TextLayout& l, TextCursor c) {
    std::size_t r = row_of(l, c);
    const LaidRow& row = l.rows[r];
    bool soft = !row.newline && r + 1 < l.rows.size();
    return TextCursor{row.end, soft};
}

ImU32 to_im_color(Rgba c) {
    // Also keeps the division below from dividing by zero.
    if (c.a == 0) return 0;
    auto un = [&](std::uint8_t v) {
        // Undoes the premultiplication with rounding: value 64 at alpha 128 becomes (16320 + 64) /
        // 128 = 128. A channel larger than its alpha would exceed 255 and is capped.
        unsigned x = (static_cast<unsigned>(v) * 255u + c.a / 2u) / c.a;
        return x > 255u ? 255u : x;
    };
    return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

void draw_text_layout(ImDrawList* dl, const TextLayout& l, ImVec2 origin, const ImRect& clip,
                      const TextDrawOptions& options) {
    // The first row that reaches into the clip rectangle.
    auto first = std::upper_bound(l.rows.begin(), l.rows.end(), clip.Min.y - origin.y,
                                  [](float y, const LaidRow& r) { return y < r.y + r.height; });
    // Rows run downwards, so drawing starts at the binary search's result and stops at the first
    // row below the clip rectangle.
    for (std::size_t ri = static_cast<std::size_t>(first - l.rows.begin()); ri < l.rows.size(); ++ri) {
        const LaidRow& row = l.rows[ri];
        float top = origin.y + row.y;
        if (top > clip.Max.y) break;
        if (top + row.height < clip.Min.y) continue;

        if (options.selection) {
            // The selection is cut to this row. A selected "\n" adds 4 points at the right, which
            // makes a selected empty line visible: its own span is 0 wide.
            auto [a, b] = *options.selection;
            std::size_t s = std::max(a, row.start);
            std::size_t e = std::min(b, row.end);
            bool covers_nl = row.newline && a <= row.end && b > row.end;
            if (s < e || covers_nl) {
                float x0 = x_of(l, ri, s < e ? s : row.end);
                float x1 = x_of(l, ri, e) + (covers_nl ? 4.0f : 0.0f);
                dl->AddRectFilled(ImVec2(origin.x + x0, top), ImVec2(origin.x + x1, top + row.height),
                                  options.selection_color);
            }
        }

        // Backgrounds, then glyphs, then strokes, each over stretches of one run.
        auto stretches = [&](auto&& fn) {
            // Glyphs of one run that follow each other are handed over as a single span, from the
            // first one's left edge to the last one's right edge.
            std::size_t k = row.start;
            while (k < row.end) {
                std::size_t m = k;
                while (m < row.end && l.glyphs[m].run == l.glyphs[k].run) ++m;
                fn(l.glyphs[k].run, l.glyphs[k].x, l.glyphs[m - 1].x + l.glyphs[m - 1].advance);
                k = m;
            }
        };
        stretches([&](std::uint32_t run, float x0, float x1) {
            const TextFormat& f = l.job.runs[run].format;
            if (f.background.a == 0) return;
            const RunFont& rf = l.fonts[run];
            // The background spans the run's own ascent and descent, not the full row, so a small
            // run beside a large one gets a lower box.
            float base = top + row.baseline;
            dl->AddRectFilled(ImVec2(origin.x + x0, base - rf.ascent), ImVec2(origin.x + x1, base + rf.descent),
                              to_im_color(f.background));
        });
        for (std::size_t k = row.start; k < row.end; ++k) {
            const GlyphBox& g = l.glyphs[k];
            const TextFormat& f = l.job.runs[g.run].format;
            if (f.color.a == 0 || g.cp == U'\t' || g.cp == U' ' || !l.fonts[g.run].font ||
                l.fonts[g.run].size < kVisibleSize)
                continue;
            float gx = origin.x + g.x;
            if (gx > clip.Max.x || gx + g.advance < clip.Min.x) continue;
            const RunFont& rf = l.fonts[g.run];
            // RenderChar takes the glyph's top-left corner, hence the ascent is subtracted; runs
            // of different sizes thus meet on the row's baseline.
            rf.font->RenderChar(dl, rendered_size(rf.size), ImVec2(gx, top + row.baseline - rf.ascent), rf.color,
                                static_cast<ImWchar>(g.cp));
        }
        // The overflow character is not part of `glyphs`, so the loop above does not reach it.
        if (l.overflow && ri + 1 == l.rows.size()) {
            const GlyphBox& g = *l.overflow;
            const RunFont& rf = l.fonts[g.run];
            const TextFormat& f = l.job.runs[g.run].format;
            if (rf.font && f.color.a != 0 && rf.size >= kVisibleSize)
                rf.font->RenderChar(dl, rendered_size(rf.size), ImVec2(origin.x + g.x, top + row.baseline - rf.ascent),
                                    to_im_color(f.color), static_cast<ImWchar>(g.cp));
        }
        stretches([&](std::uint32_t run, float x0, float x1) {
            const TextFormat& f = l.job.runs[run].format;
            const RunFont& rf = l.fonts[run];
            float base = top + row.baseline;
            if (f.underline.visible()) {
                // The line sits at least one point below the baseline, even for a tiny descent.
                // Baseline 20 and descent 5 give 20 + 2 = 22, drawn at 22.5.
                float uy = std::round(base + std::max(1.0f, rf.descent * 0.4f)) + 0.5f;
                dl->AddLine(ImVec2(origin.x + x0, uy), ImVec2(origin.x + x1, uy), to_im_color(f.underline.color),
                            f.underline.width);
            }
            if (f.strikethrough.visible()) {
                // Placed 35% of the ascent above the baseline: baseline 20 and ascent 12 give
                // 15.8, rounded to 16 and drawn at 16.5.
                float sy = std::round(base - rf.ascent * 0.35f) + 0.5f;
                dl->AddLine(ImVec2(origin.x + x0, sy), ImVec2(origin.x + x1, sy),
                            to_im_color(f.strikethrough.color), f.strikethrough.width);
            }
        });
    }
}

}  // namespace qv
