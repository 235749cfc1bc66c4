// Layout of a long mixed Markdown note, and typing latency from a key event to
// a drawn frame, headless.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/imgui_harness.hpp"
#include "editor/model/markdown_format.hpp"
#include "editor/text_block_layouter.hpp"
#include "editor/text_field.hpp"

namespace {

// About `words` words of headings, lists, tasks, emphasis, links, tags and code.
std::string mixed_note(int words) {
    const char* lines[] = {
        "## Abschnitt über Gärten und Wege",
        "Ein *kursiver* Satz mit **fettem** Wort, `code` und einem [Link](ziel.md) zu #projekt/buch.",
        "- Punkt mit https://example.org/pfad und ==Markierung== im Text",
        "- [ ] offene Aufgabe mit ~~gestrichenem~~ Teil",
        "1. erster Schritt, dann noch ein paar Wörter zum Füllen der Zeile",
        "> Ein Zitat, das über mehrere Wörter geht und umbrechen muss, weil es lang ist.",
        "",
    };
    std::string out;
    int count = 0;
    // The count is checked only between lines, so the note always ends with a whole line and may
    // exceed `words` by part of one.
    for (int i = 0; count < words; ++i) {
        std::string l = lines[i % 7];
        out += l;
        out += '\n';
        std::size_t spaces = 0;
        for (char c : l) spaces += c == ' ';
        // Words are spaces plus one, so Markdown markers count too: the first line has five spaces
        // and counts as six. The empty line adds none.
        count += static_cast<int>(spaces) + (l.empty() ? 0 : 1);
    }
    return out;
}

// A cursor is set only together with hiding. The typing benchmark replaces this fixed position on
// every frame.
qv::MarkdownStyle style(bool hide) {
    qv::MarkdownStyle st;
    st.hide_markdown = hide;
    st.cursor = hide ? std::optional<std::size_t>(100) : std::nullopt;
    return st;
}

void BM_LayoutMarkdownJob(benchmark::State& state) {
    const std::string note = mixed_note(5000);
    // Argument 0 measures with the markup shown, 1 with it hidden. Note and style are built before
    // the loop and stay out of the timing.
    const qv::MarkdownStyle st = style(state.range(0) != 0);
    for (auto _ : state) {
        qv::LayoutJob job = qv::layout_markdown(note, st, 700.0f);
        benchmark::DoNotOptimize(job.runs.data());
    }
    state.counters["bytes"] = static_cast<double>(note.size());
}
BENCHMARK(BM_LayoutMarkdownJob)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole layouter: formatting, fonts, rows and wrapping.
void BM_TextBlockLayouter(benchmark::State& state) {
    // Made ahead of the loop, so setting up the context is not timed.
    qv::test::ImGuiHarness h(ImVec2(1440, 900));
    const std::string note = mixed_note(5000);
    const qv::MarkdownStyle st = style(state.range(0) != 0);
    for (auto _ : state) {
        qv::TextLayout l = qv::text_block_layouter(st, note, 700.0f);
        benchmark::DoNotOptimize(l.rows.data());
    }
}
BENCHMARK(BM_TextBlockLayouter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One typed character in a focused field holding the text, through a whole frame.
void BM_TypingToDrawnFrame(benchmark::State& state) {
    qv::test::ImGuiHarness h(ImVec2(1440, 900));
    // Argument 0 types into one short paragraph, 1 into the long note. The difference shows what
    // the text's length costs.
    std::string text = state.range(0) == 0 ? std::string("Ein kurzer Absatz mit **fett** und *kursiv*.")
                                           : mixed_note(5000);
    // The field, its cursor and the focus request must share this id, or the typed characters
    // would not reach the field.
    const ImGuiID id = qv::text_field_id("blk", 1, 0);
    qv::MarkdownStyle st = style(true);
    h.set_ui([&] {
        // Runs before the field is drawn, so the style follows the cursor as the field last left
        // it. There is none until the field has a cursor.
        st.cursor = qv::text_field_cursor(id).has_value() ? std::optional<std::size_t>(qv::text_field_cursor(id)->primary.index)
                                                          : std::nullopt;
        qv::TextFieldOptions o;
        o.frame = false;
        o.tab_inserts = true;
        qv::use_markdown_layouter(o, st, text);
        qv::text_field(id, text, o);
    });
    // Position 40 lies inside even the short text, which is 44 bytes long. Cursor and focus are
    // requested before the untimed frame, so the field is ready when the first character comes.
    qv::set_text_field_cursor(id, qv::CursorRange::collapsed(40));
    qv::request_text_field_focus(id);
    h.frame();
    for (auto _ : state) {
        // The characters stay in `text`, so it grows through the run.
        ImGui::GetIO().AddInputCharacter('x');
        h.frame();
    }
    // Read after the loop, so typed characters are included. It counts UTF-8 bytes, and an umlaut
    // counts as two.
    state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_TypingToDrawnFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An idle frame with the long note shown: the layout comes from the cache.
void BM_IdleFrame(benchmark::State& state) {
    qv::test::ImGuiHarness h(ImVec2(1440, 900));
    std::string text = mixed_note(5000);
    const ImGuiID id = qv::text_field_id("blk", 1, 0);
    qv::MarkdownStyle st = style(true);
    h.set_ui([&] {
        qv::TextFieldOptions o;
        o.frame = false;
        qv::use_markdown_layouter(o, st, text);
        qv::text_field(id, text, o);
    });
    // The first layout is made here, outside the timing.
    h.frame();
    for (auto _ : state) h.frame();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
