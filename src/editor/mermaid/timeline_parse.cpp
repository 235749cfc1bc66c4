/*
 * Turns the lines of a timeline into a Timeline, or into an error with the line's number. The
 * header sets the direction; after it, titles and sections go to the shared handler, and what is
 * left is split at its colons into a period and its events. Periods take the newest section at
 * that moment, so the order of the statements decides where they belong.
 */
#include "editor/mermaid/chart_words.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/timeline.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

constexpr std::size_t kMaxPeriods = 500, kMaxEvents = 2000;

// The parts of "period : event : event": a colon parts them when a blank or
// the line's end follows it, so "10:30" stays one text.
std::vector<std::string_view> parts(std::string_view s) {
    // "10:30 : tea" gives "10:30" and "tea". The result has at least one part, possibly empty, so
    // callers may read the first without a check. The parts are views into s and must not outlive
    // it.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != ':' || (i + 1 < s.size() && s[i + 1] != ' ' && s[i + 1] != '\t')) continue;
        out.push_back(trim(s.substr(start, i - start)));
        start = i + 1;
    }
    out.push_back(trim(s.substr(start)));
    return out;
}

}  // namespace

Result<Timeline> parse_timeline(const std::vector<SourceLine>& lines) {
    Timeline tl;
    // Needs at least one line, with a header of 8 characters or more: substr throws when the start
    // lies past the end.
    std::string_view dir = trim(std::string_view(lines[0].text).substr(8));
    if (dir == "TD" || dir == "TB") tl.top_down = true;
    else if (!dir.empty() && dir != "LR")
        return syntax_error(lines[0].number, "Richtung LR oder TD erwartet, gefunden „" + std::string(dir) + "“");
    std::size_t events = 0;
    Status st = each_statement(lines, [&](const SourceLine& line) -> Status {
        if (auto shared = shared_statement(line, tl.title, &tl.sections)) return *shared;
        const int n = line.number;
        auto p = parts(line.text);
        // A line that starts with a colon has an empty first part and adds its events to the
        // period before it.
        if (!p[0].empty()) {
            if (tl.periods.size() >= kMaxPeriods) return too_many(n, "Zeitabschnitte", kMaxPeriods);
            tl.periods.push_back({label_text(p[0]), {}, static_cast<int>(tl.sections.size()) - 1});
        } else if (tl.periods.empty()) {
            return syntax_error(n, "Zeitabschnitt vor „:“ erwartet");
        }
        for (std::size_t k = 1; k < p.size(); ++k) {
            if (p[k].empty()) continue;
            // Counts the events of the whole timeline, not of one period.
            if (++events > kMaxEvents) return too_many(n, "Ereignisse", kMaxEvents);
            tl.periods.back().events.push_back(label_text(p[k]));
        }
        return ok_status();
    });
    if (!st) return Error{st.error()};
    return tl;
}

}  // namespace qv
