// Gantt statements into a chart: settings, sections and tasks, then every
// task's start and end resolved in dependency order.
#include <algorithm>
#include <unordered_map>

#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/gantt.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// Reads the lines once, filling the chart's settings, sections and tasks, and keeps each task's
// start and end as text in a RawTask at the same index as the task in g.tasks. Only after that
// pass are the excluded and included dates read, because they need the final dateFormat, and
// turned into a Calendar. Names after "after" and "until" then become task indices, and a
// depth-first walk with its own stack gives each task its times once all tasks it names have
// theirs. Calendar stretches durations over excluded days. The first error ends the parse with its
// line number.
struct RawTask {
    int line = 0;
    std::string start;  // "" after the previous task, "after a b", or a date
    std::string end;    // a duration, a date or "until a"
};

// The pieces are views into s, so the text behind s must outlive them. Runs of blanks yield no
// empty pieces, unlike split_commas.
std::vector<std::string_view> split_ws(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t p = 0;
    while (p < s.size()) {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
        std::size_t b = p;
        while (p < s.size() && s[p] != ' ' && s[p] != '\t') ++p;
        if (p > b) out.push_back(s.substr(b, p - b));
    }
    return out;
}

// Empty pieces are kept: "a,,b" gives three and an empty string gives one. The parser relies on
// this to tell a missing value from a missing comma. The pieces view the caller's text.
std::vector<std::string_view> split_commas(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t p = 0;
    while (true) {
        std::size_t c = s.find(',', p);
        out.push_back(trim(s.substr(p, c == std::string_view::npos ? std::string_view::npos : c - p)));
        if (c == std::string_view::npos) break;
        p = c + 1;
    }
    return out;
}

// The index doubles as the bit number in the weekday mask, so the order of the names must stay
// with Sunday at 0. An unknown name gives -1.
int weekday_of_name(std::string_view w) {
    static const char* const names[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
    std::string low = ascii_lower(w);
    for (int i = 0; i < 7; ++i)
        if (low == names[i]) return i;
    return -1;
}

std::optional<GanttTickInterval> tick_interval(std::string_view v) {
    std::size_t k = 0;
    while (k < v.size() && v[k] >= '0' && v[k] <= '9') ++k;
    // A count needs one to six digits and no leading zero, so "0day" is refused and std::stoi
    // below cannot overflow.
    if (k == 0 || k > 6 || v[0] == '0') return std::nullopt;
    GanttTickInterval iv;
    iv.count = std::stoi(std::string(v.substr(0, k)));
    std::string_view unit = v.substr(k);
    static const std::pair<std::string_view, GanttTickInterval::Unit> units[] = {
        {"millisecond", GanttTickInterval::Millisecond}, {"second", GanttTickInterval::Second},
        {"minute", GanttTickInterval::Minute},           {"hour", GanttTickInterval::Hour},
        {"day", GanttTickInterval::Day},                 {"week", GanttTickInterval::Week},
        {"month", GanttTickInterval::Month}};
    for (const auto& [name, u] : units)
        if (unit == name) {
            iv.unit = u;
            return iv;
        }
    return std::nullopt;  // "1decade" and the like are left to the automatic ticks
}

// Excluded days: weekdays (a bit mask, 0 = Sunday) and single dates, less the
// included dates. Counting is closed-form, so no span makes it slow.
struct Calendar {
    unsigned weekdays = 0;
    std::vector<std::int64_t> extra;    // excluded dates not on an excluded weekday, sorted
    std::vector<std::int64_t> spared;   // included dates on an excluded weekday, sorted

    // spared needs no test here: it only holds dates on an excluded weekday, so it is empty
    // whenever weekdays is 0.
    bool any() const { return weekdays != 0 || !extra.empty(); }
    // Counts the dates d with a <= d < b by two binary searches, which needs v sorted and free of
    // duplicates.
    static std::int64_t count_in(const std::vector<std::int64_t>& v, std::int64_t a, std::int64_t b) {
        return std::lower_bound(v.begin(), v.end(), b) - std::lower_bound(v.begin(), v.end(), a);
    }
    bool excluded(std::int64_t day) const {
        bool by_weekday = (weekdays >> gantt_weekday(day)) & 1u;
        // An excluded weekday is lifted only by an included date; other days are excluded only
        // when listed. The two lists never share a date.
        if (by_weekday) return !std::binary_search(spared.begin(), spared.end(), day);
        return std::binary_search(extra.begin(), extra.end(), day);
    }
    // Excluded days d with a <= d < b.
    std::int64_t excluded_days(std::int64_t a, std::int64_t b) const {
        if (b <= a) return 0;
        std::int64_t n = 0;
        std::int64_t weeks = (b - a) / 7;
        // Each full week holds every weekday once, so only the fewer than seven days left over are
        // looked at singly. With Saturday and Sunday excluded, ten days from a Monday give one
        // week, so 2, and then Monday to Wednesday, which add 0.
        n += weeks * __builtin_popcount(weekdays);
        for (std::int64_t d = a + weeks * 7; d < b; ++d) n += (weekdays >> gantt_weekday(d)) & 1u;
        // The weekday count included the spared dates and missed the extra ones. Both corrections
        // are exact because spared lies wholly on excluded weekdays and extra wholly off them.
        return n - count_in(spared, a, b) + count_in(extra, a, b);
    }
    // Excluded time within [a, b).
    std::int64_t excluded_time(std::int64_t a, std::int64_t b) const {
        if (b <= a) return 0;
        std::int64_t da = gantt_floor_div(a, kGanttDay), db = gantt_floor_div(b, kGanttDay);
        // Within a single day the general sum below would count the time from a to midnight and
        // from midnight to b, so this case is handled apart.
        if (da == db) return excluded(da) ? b - a : 0;
        // The span is cut into the rest of the first day, the whole days between, and the
        // beginning of the last day. When b is exactly midnight the last part is 0.
        std::int64_t t = excluded(da) ? (da + 1) * kGanttDay - a : 0;
        t += excluded_days(da + 1, db) * kGanttDay;
        if (excluded(db)) t += b - db * kGanttDay;
        return t;
    }
    // The end of `length` working time from `start`: excluded days are added on.
    std::int64_t end_after(std::int64_t start, std::int64_t length) const {
        // Zero length ends where it starts, even on an excluded day. The caller has already
        // checked that start + length does not pass gantt_max_time, which keeps lo <= hi below.
        if (!any() || length <= 0) return start + length;
        std::int64_t lo = start + length;
        // An upper bound for the search: every week has at least one weekday that is not excluded,
        // and each extra date takes away at most one more day. A mask with all seven bits set
        // would break this, which is why parse_gantt clears such a mask.
        std::int64_t hi = std::min(gantt_max_time(),
                                   start + (length / kGanttDay + 2 + static_cast<std::int64_t>(extra.size())) * 7 * kGanttDay);
        // Only the cap at gantt_max_time can leave too little working time; the cap is then the
        // end.
        if (hi - start - excluded_time(start, hi) < length) return hi;
        // Working time never shrinks as the end moves later, so bisection finds the smallest end
        // that fits. With weekends excluded, 3 days from Friday 00:00 end on Wednesday 00:00: five
        // days pass and two are excluded. One day from Friday ends on Saturday 00:00, not on
        // Monday.
        while (lo < hi) {  // the first end with enough working time
            std::int64_t mid = lo + (hi - lo) / 2;
            if (mid - start - excluded_time(start, mid) >= length) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    }
};

}  // namespace

Result<GanttChart> parse_gantt(const std::vector<SourceLine>& lines) {
    GanttChart g;
    std::vector<RawTask> raw;
    bool weekends = false, friday_weekend = false, inclusive_ends = false;
    std::vector<std::int64_t> excluded_dates, included_dates;
    // The line number is kept with the text so that a bad date found after the loop is still
    // reported where it was written.
    std::vector<std::pair<int, std::string>> date_lists[2];  // excludes / includes, read once dateFormat is known
    // Index 0 is skipped, so the first line is never taken as a setting or a task.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view t = lines[i].text;
        int n = lines[i].number;
        if (std::size_t c = t.find("%%"); c != std::string_view::npos) t = trim(t.substr(0, c));  // trailing comment
        if (t.empty()) continue;
        // A keyword must be followed by a blank or the end of the line. "title: 3d" is therefore a
        // task named "title", not a setting.
        auto keyword = [&](std::string_view k) {
            return t.starts_with(k) && (t.size() == k.size() || t[k.size()] == ' ' || t[k.size()] == '\t');
        };
        auto value = [&](std::string_view k) { return std::string(trim(t.substr(k.size()))); };
        if (keyword("title")) g.title = decode_entities(value("title"));
        else if (keyword("dateFormat")) g.date_format = value("dateFormat");
        else if (keyword("axisFormat")) g.axis_format = value("axisFormat");
        else if (keyword("section")) g.sections.push_back(decode_entities(value("section")));
        else if (keyword("excludes")) date_lists[0].push_back({n, value("excludes")});
        else if (keyword("includes")) date_lists[1].push_back({n, value("includes")});
        else if (keyword("weekend")) friday_weekend = ascii_lower(value("weekend")) == "friday";
        else if (keyword("weekday")) {
            int w = weekday_of_name(value("weekday"));
            // An unknown weekday name leaves the earlier value of week_start in place.
            if (w >= 0) g.week_start = w;
        } else if (keyword("tickInterval")) g.tick_interval = tick_interval(value("tickInterval"));
        else if (keyword("displayMode")) g.compact = value("displayMode") == "compact";
        else if (keyword("topAxis")) g.top_axis = value("topAxis") != "false";
        else if (keyword("inclusiveEndDates")) inclusive_ends = value("inclusiveEndDates") != "false";
        else if (keyword("todayMarker") || keyword("click"))
            continue;  // no today marker: a picture never depends on the day it is drawn
        else {
            std::size_t colon = t.find(':');
            if (colon == std::string_view::npos)
                return syntax_error(n, "Aufgabe „Name : Angaben“, „section“ oder „title“ erwartet, gefunden „" +
                                           excerpt(t) + "“");
            GanttTask task;
            task.name = decode_entities(trim(t.substr(0, colon)));
            // A task before the first section gets -1.
            task.section = static_cast<int>(g.sections.size()) - 1;
            std::vector<std::string_view> parts = split_commas(t.substr(colon + 1));
            std::size_t k = 0;
            // Flags are read only from the front, in any order, and the first other piece ends
            // them. "crit, a1, after b, 3d" sets crit and leaves id "a1", start "after b" and end
            // "3d".
            for (; k < parts.size(); ++k) {
                if (parts[k] == "done") task.done = true;
                else if (parts[k] == "active") task.active = true;
                else if (parts[k] == "crit") task.crit = true;
                else if (parts[k] == "milestone") task.milestone = true;
                else if (parts[k] == "vert") task.vert = true;
                else break;
            }
            parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(k));
            RawTask r;
            r.line = n;
            // The number of pieces left decides their meaning, read from the right: the end is
            // required, then comes the start, then the id. With one piece the start stays empty,
            // which later means "after the previous task".
            if (parts.size() == 1) {
                r.end = parts[0];
            } else if (parts.size() == 2) {
                r.start = parts[0];
                r.end = parts[1];
            } else if (parts.size() == 3) {
                task.id = parts[0];
                r.start = parts[1];
                r.end = parts[2];
            } else {
                return syntax_error(n, "„[Merkmale,] [ID,] [Beginn,] Dauer“ erwartet");
            }
            if (r.end.empty()) return syntax_error(n, "Dauer wie „3d“ oder ein Enddatum erwartet");
            // An empty start that was written out, as in ": , 3d", is refused here, since it would
            // otherwise pass for the one-piece form.
            if (r.start.empty() && parts.size() > 1) return syntax_error(n, "Beginn (Datum oder „after ID“) erwartet");
            g.tasks.push_back(task);
            // g.tasks and raw grow together, so one index serves both in all the code below.
            raw.push_back(r);
        }
    }

    // excluded and included days
    for (int list = 0; list < 2; ++list)
        for (const auto& [n, text] : date_lists[list])
            for (std::string_view item : split_commas(text))
                for (std::string_view word : split_ws(item)) {
                    std::string low = ascii_lower(word);
                    // "weekends" is only noted, because the days it stands for depend on a
                    // "weekend" line that may come anywhere. Weekday names count only in excludes;
                    // in includes they fall through to the date readers. A date that does not fit
                    // dateFormat may still be written as YYYY-MM-DD, which helps when dateFormat
                    // also asks for a time.
                    if (list == 0 && low == "weekends") weekends = true;
                    else if (int w = weekday_of_name(low); list == 0 && w >= 0) g.excluded_weekdays |= 1u << w;
                    else if (auto d = parse_gantt_date(word, g.date_format))
                        (list == 0 ? excluded_dates : included_dates).push_back(gantt_floor_div(*d, kGanttDay));
                    else if (auto iso = parse_gantt_date(word, "YYYY-MM-DD"))
                        (list == 0 ? excluded_dates : included_dates).push_back(gantt_floor_div(*iso, kGanttDay));
                    else
                        return syntax_error(n, "Datum, Wochentag oder „weekends“ erwartet, gefunden „" + excerpt(word) + "“");
                }
    // Bits 5 and 6 are Friday and Saturday, bits 6 and 0 Saturday and Sunday.
    if (weekends) g.excluded_weekdays |= friday_weekend ? (1u << 5 | 1u << 6) : (1u << 6 | 1u << 0);
    if (g.excluded_weekdays == 0x7f) g.excluded_weekdays = 0;  // nothing left to work on: exclude no weekday
    // Calendar's binary searches need sorted lists, and a date given twice would be counted twice.
    for (auto* v : {&excluded_dates, &included_dates}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    g.excluded_days = excluded_dates;
    g.included_days = included_dates;
    Calendar cal;
    cal.weekdays = g.excluded_weekdays;
    // An included date wins over the same date in excludes. Walking the sorted lists leaves extra
    // and spared sorted too.
    for (std::int64_t d : excluded_dates)
        if (!((cal.weekdays >> gantt_weekday(d)) & 1u) && !std::binary_search(included_dates.begin(), included_dates.end(), d))
            cal.extra.push_back(d);
    for (std::int64_t d : included_dates)
        if ((cal.weekdays >> gantt_weekday(d)) & 1u) cal.spared.push_back(d);

    // Starts and ends may name tasks further down: resolve depth first, each task once.
    std::unordered_map<std::string_view, std::size_t> ids;
    for (std::size_t k = 0; k < g.tasks.size(); ++k)
        if (!g.tasks[k].id.empty()) ids.emplace(g.tasks[k].id, k);  // the first of equal ids
    struct Deps {
        std::vector<std::size_t> after;  // tasks whose latest end is the start
        std::vector<std::size_t> until;  // tasks whose earliest start is the end
        std::vector<std::size_t> all;    // both, to be resolved first
    };
    std::vector<Deps> deps(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        RawTask& r = raw[k];
        if (r.start.empty()) {
            // An empty start refers to the task written just before, which the first task does not
            // have.
            if (k == 0) return syntax_error(r.line, "Beginn (Datum oder „after ID“) für die erste Aufgabe erwartet");
            deps[k].after.push_back(k - 1);
        } else if (r.start.starts_with("after ")) {
            for (std::string_view id : split_ws(std::string_view(r.start).substr(6))) {
                auto it = ids.find(id);
                if (it == ids.end()) return syntax_error(r.line, "unbekannte Aufgabe „" + excerpt(id) + "“ nach „after“");
                deps[k].after.push_back(it->second);
            }
            if (deps[k].after.empty()) return syntax_error(r.line, "Aufgaben-ID nach „after“ erwartet");
        }
        if (r.end.starts_with("until ")) {
            // "until a b": the earliest start of the tasks named
            for (std::string_view id : split_ws(std::string_view(r.end).substr(6))) {
                auto it = ids.find(id);
                if (it == ids.end()) return syntax_error(r.line, "unbekannte Aufgabe „" + excerpt(id) + "“ nach „until“");
                deps[k].until.push_back(it->second);
            }
        }
        // A task named after "until" must be fully resolved as well, although only its start is
        // read.
        deps[k].all = deps[k].after;
        deps[k].all.insert(deps[k].all.end(), deps[k].until.begin(), deps[k].until.end());
    }

    // Busy marks a task that is on the stack, waiting for others. Meeting a Busy task again means
    // a circle, and a task that names itself is caught the same way.
    enum State : unsigned char { Open, Busy, Done };
    std::vector<State> state(raw.size(), Open);
    // Remembers how far each task has got in its list, so a task that returns to the top of the
    // stack goes on where it stopped. The explicit stack keeps long chains of tasks off the call
    // stack.
    std::vector<std::size_t> next_dep(raw.size(), 0);
    auto out_of_range = [&](int line) { return syntax_error(line, "Datum außerhalb der Jahre 0 bis 9999"); };
    for (std::size_t root = 0; root < raw.size(); ++root) {
        if (state[root] == Done) continue;
        std::vector<std::size_t> stack = {root};
        state[root] = Busy;
        while (!stack.empty()) {
            std::size_t k = stack.back();
            bool waiting = false;
            while (next_dep[k] < deps[k].all.size()) {
                std::size_t dep = deps[k].all[next_dep[k]];
                if (state[dep] == Done) {
                    ++next_dep[k];
                    continue;
                }
                if (state[dep] == Busy) return syntax_error(raw[k].line, "Beginn hängt im Kreis von sich selbst ab („after“)");
                state[dep] = Busy;
                // next_dep is not moved on here; once dep is Done, the next look at k steps past
                // it.
                stack.push_back(dep);
                waiting = true;
                break;
            }
            if (waiting) continue;
            // every task it names is resolved
            RawTask& r = raw[k];
            GanttTask& task = g.tasks[k];
            std::optional<std::int64_t> start, until;
            for (std::size_t v : deps[k].after) start = start ? std::max(*start, g.tasks[v].end) : g.tasks[v].end;
            for (std::size_t v : deps[k].until) until = until ? std::min(*until, g.tasks[v].start) : g.tasks[v].start;
            // No "after" tasks means that r.start holds a date, since an empty start was given the
            // previous task above.
            if (!start) {
                start = parse_gantt_date(r.start, g.date_format);
                if (!start)
                    return syntax_error(r.line, "Datum im Format „" + excerpt(g.date_format) +
                                                    "“ oder „after ID“ erwartet, gefunden „" + excerpt(r.start) + "“");
            }
            std::optional<std::int64_t> end;
            if (until) {
                end = until;
            } else if (auto dur = parse_gantt_duration(r.end, *start)) {
                // Tested by subtraction before adding, which also gives end_after the range it
                // needs.
                if (*dur > gantt_max_time() - *start) return out_of_range(r.line);
                // Milestones and vert tasks keep their plain length; excluded days do not move
                // their end.
                end = task.milestone || task.vert ? *start + *dur : cal.end_after(*start, *dur);
            } else if (auto date = parse_gantt_date(r.end, g.date_format)) {
                end = *date + (inclusive_ends ? kGanttDay : 0);  // the end day itself belongs to the task
            } else {
                return syntax_error(r.line, "Dauer wie „3d“ oder ein Enddatum im Format „" + excerpt(g.date_format) +
                                                "“ erwartet, gefunden „" + excerpt(r.end) + "“");
            }
            if (*end > gantt_max_time() || *start < gantt_min_time()) return out_of_range(r.line);
            task.start = *start;
            // An end before the start, from a date or from "until", is raised to the start, giving
            // a task of no length.
            task.end = std::max(*start, *end);
            state[k] = Done;
            stack.pop_back();
        }
    }
    return g;
}

}  // namespace qv
