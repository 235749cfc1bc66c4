/*
 * Builds a table of sources and the outcome each must have, with small helpers generating the bulk
 * that could not be written out by hand. The table is made anew on each call and returned by
 * value, so callers share no state and may change their copy. Several limits are approached from
 * both sides, for example 300 edges that render and 501 that are refused, or 60 nested frames and
 * 70. A limit that moves too far either way therefore shows up as a failing case.
 */
#pragma once
// Sources made to hang or crash a renderer: huge dates and counts, deep
// nesting, broken settings. Each must give a picture or the error named,
// within the renderer's bounds. Shared by the tests and the fuzzer's seeds.
#include <string>
#include <vector>

namespace qv::hostile {

// The strings are owned, because most sources are put together at run time and have to outlive the
// expressions that build them.
struct Case {
    // Unique within the table and made of lower-case letters, digits and underscores only.
    std::string name;
    std::string source;
    std::string error;  // a part of the error text; empty: it renders
};

// Zero or a negative n gives an empty string.
inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Like repeat, but with a running number from 0 to n - 1 in each copy, so the copies stay
// distinct: numbered("  a", " --> b\n", 501) ends with "  a500 --> b" and yields 501 different
// edges.
inline std::string numbered(const std::string& before, const std::string& after, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += before + std::to_string(i) + after;
    return out;
}

inline std::vector<Case> cases() {
    std::vector<Case> c = {
        {"gantt_year_10000", "gantt\n  A : 9999-06-01, 365d", "außerhalb der Jahre 0 bis 9999"},
        {"gantt_last_year", "gantt\n  A : 9999-01-01, 364d\n  B : 1d", ""},
        {"gantt_first_year", "gantt\n  dateFormat YYYY\n  A : 0000, 1d", ""},
        {"gantt_huge_duration", "gantt\n  A : 2024-01-01, 99999999999d", "Dauer"},
        {"gantt_huge_unix_time", "gantt\n  dateFormat X\n  A : 0, 999999999999999999", "Enddatum"},
        {"gantt_ten_thousand_years_of_workdays", "gantt\n  excludes weekends, 2024-01-01\n  A : 0001-01-01, 2500000d", ""},
        {"gantt_millisecond_ticks_over_millennia", "gantt\n  tickInterval 1millisecond\n  A : 0001-01-01, 9998y", ""},
        {"gantt_day_ticks_every_million", "gantt\n  tickInterval 999999day\n  A : 2024-01-01, 3000d", ""},
        {"gantt_many_excluded_dates", "gantt\n  excludes " + [] {
                                              std::string s;
                                              // Days below 10 get a leading zero to fit the date
                                              // format. The list covers 1 to 28 February 2024
                                              // without a gap, and the task starts on the first of
                                              // them, so the first day not excluded is the 29th.
                                              for (int d = 1; d <= 28; ++d) s += "2024-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + " ";
                                              return s;
                                          }() +
                                          "\n  A : 2024-02-01, 3d",
         ""},
        {"gantt_long_after_chain", "gantt\n  t0 : t0, 2024-01-01, 1d\n" + [] {
             std::string s;
             // Counts down, so t1200 comes first and refers to t1199, which is defined only on the
             // next line. After t0, a single pass from top to bottom could settle no task before
             // it reaches t1 at the very end, and following the references from t1200 goes 1200
             // steps deep.
             for (int i = 1200; i >= 1; --i) s += "  x : t" + std::to_string(i) + ", after t" + std::to_string(i - 1) + ", 1h\n";
             return s;
         }(), ""},
        {"gantt_cycle", "gantt\n  a : a, after b, 1d\n  b : b, after a, 1d", "im Kreis"},
        {"gantt_compact_many_rows", "---\ndisplayMode: compact\n---\ngantt\n" + numbered("  t", " : 2024-01-01, 1d\n", 1500), ""},
        {"sequence_nested_too_deep", "sequenceDiagram\n" + repeat("loop x\n", 70) + "A->>B: x\n" + repeat("end\n", 70), "zu tief"},
        {"sequence_nested_deep", "sequenceDiagram\n" + repeat("par x\n", 60) + "A->>B: x\n" + repeat("end\n", 60), ""},
        {"sequence_many_participants", "sequenceDiagram\n" + numbered("  p", "->>q: x\n", 1500), ""},
        {"sequence_unclosed", "sequenceDiagram\n  loop\n  A->>B: x", "„end“ erwartet"},
        {"sequence_box_in_frame", "sequenceDiagram\n  loop\n  box\n  A->>B: x", "„box“ ist nur außerhalb"},
        {"sequence_autonumber_huge", "sequenceDiagram\n  autonumber 999999999999999 1\n  A->>B: x", "autonumber"},
        {"flowchart_too_many_edges", "graph TD\n" + numbered("  a", " --> b\n", 501), "zu viele Verbindungen"},
        {"flowchart_many_edges", "graph TD\n" + numbered("  a", " --> b\n", 300), ""},
        {"flowchart_deep_subgraphs", "graph TD\n" + numbered("  subgraph s", "\n", 20) + "  a --> b\n" + repeat("  end\n", 20), ""},
        {"flowchart_only_subgraphs", "graph\n  subgraph\n  end", ""},
        {"state_deep_composites", "stateDiagram-v2\n" + numbered("  state s", " {\n", 20) + "  a --> b\n" + repeat("  }\n", 20), ""},
        {"state_too_deep", "stateDiagram-v2\n" + numbered("  state s", " {\n", 1000) + "  a --> b\n" + repeat("  }\n", 1000), "zu tief verschachtelt"},
        {"flowchart_too_deep", "graph TD\n" + numbered("  subgraph s", "\n", 100) + "  a --> b\n" + repeat("  end\n", 100), "zu tief verschachtelt"},
        {"too_long", "graph TD\n  a[" + std::string(50000, 'x') + "]", "zu lang"},
        {"long_label", "graph TD\n  a[" + std::string(20000, 'x') + "]", ""},
        {"pie_many_slices", "pie\n" + numbered("  \"s", "\" : 1\n", 2000), ""},
        {"directive_deep", "%%{init: " + repeat("{\"a\": ", 5000) + "}%%\npie\n  \"a\" : 1", ""},
        {"directive_unclosed", "%%{init: {\"theme\": \"forest\"\npie\n  \"a\" : 1", "leer"},
        {"front_matter_unclosed_quote", "---\ntitle: \"offen\nconfig:\n  theme: dark\n---\npie\n  \"a\" : 1", ""},
        {"front_matter_unclosed", "---\ntitle: x\npie\n  \"a\" : 1", "„---“ erwartet"},
        {"invalid_utf8", std::string("graph TD\n  a[\xff\xfe\xc3] --> b[\xe2\x82]"), ""},
        {"control_characters", std::string("sequenceDiagram\n  A->>B: \x01\x02\x1b[31m rot"), ""},
        {"unknown_kind_with_split_character", "äöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöü", "unbekannter Diagrammtyp"},
    };
    return c;
}

}  // namespace qv::hostile
