#include <charconv>
#include <cmath>

#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/gantt.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

constexpr std::int64_t kDay = 86400;

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
unsigned days_in_month(std::int64_t y, unsigned m) {
    static const unsigned d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : d[m - 1];
}

// Reads 1 to `max` digits (exactly `max` when `exact`).
bool digits(std::string_view s, std::size_t& p, std::size_t max, bool exact, std::int64_t& out) {
    std::size_t start = p;
    out = 0;
    while (p < s.size() && p - start < max && s[p] >= '0' && s[p] <= '9') out = out * 10 + (s[p++] - '0');
    return exact ? p - start == max : p > start;
}

}  // namespace

std::optional<std::int64_t> parse_gantt_date(std::string_view text, std::string_view format) {
    text = trim(text);
    std::int64_t year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::size_t p = 0, f = 0;
    while (f < format.size()) {
        std::string_view rest = format.substr(f);
        std::int64_t v = 0;
        auto token = [&](std::string_view tok, std::size_t max, bool exact, std::int64_t& into) {
            if (!rest.starts_with(tok)) return 0;
            if (!digits(text, p, max, exact, v)) return -1;
            into = v;
            f += tok.size();
            return 1;
        };
        int r = 0;
        if ((r = token("YYYY", 4, true, year)) == 0 && (r = token("YY", 2, true, year)) == 0 &&
            (r = token("MM", 2, true, month)) == 0 && (r = token("M", 2, false, month)) == 0 &&
            (r = token("DD", 2, true, day)) == 0 && (r = token("D", 2, false, day)) == 0 &&
            (r = token("HH", 2, true, hour)) == 0 && (r = token("H", 2, false, hour)) == 0 &&
            (r = token("mm", 2, true, minute)) == 0 && (r = token("m", 2, false, minute)) == 0 &&
            (r = token("ss", 2, true, second)) == 0 && (r = token("s", 2, false, second)) == 0) {
            if (rest.front() == 'X' || rest.front() == 'x') {  // Unix seconds / milliseconds
                if (!digits(text, p, 15, false, v)) return std::nullopt;
                if (p != text.size() || f + 1 != format.size()) return std::nullopt;
                return rest.front() == 'X' ? v : v / 1000;
            }
            if (p >= text.size() || text[p] != rest.front()) return std::nullopt;
            ++p;
            ++f;
            continue;
        }
        if (r < 0) return std::nullopt;
        if (rest.starts_with("YY") && !rest.starts_with("YYYY")) year += year < 70 ? 2000 : 1900;
    }
    if (p != text.size()) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, static_cast<unsigned>(month)) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kDay + hour * 3600 +
           minute * 60 + second;
}

std::optional<std::int64_t> parse_gantt_duration(std::string_view text) {
    text = trim(text);
    std::size_t k = 0;
    while (k < text.size() && ((text[k] >= '0' && text[k] <= '9') || text[k] == '.')) ++k;
    if (k == 0) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + k, v);
    if (ec != std::errc() || end != text.data() + k || !std::isfinite(v)) return std::nullopt;
    std::string_view unit = text.substr(k);
    double s = 0;
    if (unit == "ms") s = 0.001;
    else if (unit == "s") s = 1;
    else if (unit == "m") s = 60;
    else if (unit == "h") s = 3600;
    else if (unit == "d") s = kDay;
    else if (unit == "w") s = 7 * kDay;
    else return std::nullopt;
    double total = v * s;
    if (total > 1e12) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(total));
}

std::string format_gantt_time(std::int64_t t, std::string_view format) {
    static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::int64_t d = t >= 0 ? t / kDay : (t - kDay + 1) / kDay;
    std::int64_t secs = t - d * kDay;
    // civil from days
    std::int64_t z = d + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++y;
    int weekday = static_cast<int>(((d % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    auto two = [](std::int64_t v) {
        char b[24];
        std::snprintf(b, sizeof b, "%02d", static_cast<int>(v));
        return std::string(b);
    };
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        char c = format[++i];
        switch (c) {
            case 'Y': out += std::to_string(y); break;
            case 'y': out += two(((y % 100) + 100) % 100); break;
            case 'm': out += two(month); break;
            case 'd': out += two(day); break;
            case 'e': out += (day < 10 ? " " : "") + std::to_string(day); break;
            case 'H': out += two(secs / 3600); break;
            case 'I': out += two((secs / 3600 + 11) % 12 + 1); break;
            case 'p': out += secs < 43200 ? "AM" : "PM"; break;
            case 'M': out += two(secs / 60 % 60); break;
            case 'S': out += two(secs % 60); break;
            case 'b': out += std::string(months[month - 1]).substr(0, 3); break;
            case 'B': out += months[month - 1]; break;
            case 'a': out += std::string(days[weekday]).substr(0, 3); break;
            case 'A': out += days[weekday]; break;
            case 'j': {
                char b[24];
                std::snprintf(b, sizeof b, "%03u", doy >= 306 ? doy - 305 : doy + 60 + (leap(y) ? 1 : 0));
                out += b;
                break;
            }
            case '%': out += '%'; break;
            default: out += '%'; out += c;
        }
    }
    return out;
}

namespace {

struct RawTask {
    int line = 0;
    std::string start;  // "" after the previous task, "after a b", or a date
    std::string end;    // a duration, a date or "until a"
    bool resolved = false;
};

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

}  // namespace

Result<GanttChart> parse_gantt(const std::vector<SourceLine>& lines) {
    GanttChart g;
    std::vector<RawTask> raw;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view t = lines[i].text;
        int n = lines[i].number;
        auto keyword = [&](std::string_view k) {
            return t.starts_with(k) && (t.size() == k.size() || t[k.size()] == ' ' || t[k.size()] == '\t');
        };
        auto value = [&](std::string_view k) { return std::string(trim(t.substr(k.size()))); };
        if (keyword("title")) g.title = decode_entities(value("title"));
        else if (keyword("dateFormat")) g.date_format = value("dateFormat");
        else if (keyword("axisFormat")) g.axis_format = value("axisFormat");
        else if (keyword("section")) g.sections.push_back(decode_entities(value("section")));
        else if (keyword("excludes") || keyword("includes") || keyword("todayMarker") || keyword("tickInterval") ||
                 keyword("weekday") || keyword("inclusiveEndDates") || keyword("topAxis") ||
                 keyword("displayMode") || t.starts_with("accTitle") || t.starts_with("accDescr") ||
                 keyword("click"))
            continue;
        else {
            std::size_t colon = t.find(':');
            if (colon == std::string_view::npos)
                return syntax_error(n, "Aufgabe „Name : Angaben“, „section“ oder „title“ erwartet, gefunden „" +
                                           std::string(t) + "“");
            GanttTask task;
            task.name = decode_entities(trim(t.substr(0, colon)));
            task.section = static_cast<int>(g.sections.size()) - 1;
            std::vector<std::string_view> parts = split_commas(t.substr(colon + 1));
            std::size_t k = 0;
            for (; k < parts.size(); ++k) {
                if (parts[k] == "done") task.done = true;
                else if (parts[k] == "active") task.active = true;
                else if (parts[k] == "crit") task.crit = true;
                else if (parts[k] == "milestone") task.milestone = true;
                else break;
            }
            parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(k));
            RawTask r;
            r.line = n;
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
            if (r.start.empty() && parts.size() > 1) return syntax_error(n, "Beginn (Datum oder „after ID“) erwartet");
            g.tasks.push_back(task);
            raw.push_back(r);
        }
    }

    // Starts may name tasks further down: resolve in rounds until nothing changes.
    auto find = [&](std::string_view id) -> int {
        for (std::size_t k = 0; k < g.tasks.size(); ++k)
            if (!g.tasks[k].id.empty() && g.tasks[k].id == id) return static_cast<int>(k);
        return -1;
    };
    bool progress = true;
    std::size_t done = 0;
    while (progress && done < raw.size()) {
        progress = false;
        for (std::size_t k = 0; k < raw.size(); ++k) {
            RawTask& r = raw[k];
            if (r.resolved) continue;
            GanttTask& task = g.tasks[k];
            std::optional<std::int64_t> start;
            if (r.start.empty()) {
                if (k == 0) return syntax_error(r.line, "Beginn (Datum oder „after ID“) für die erste Aufgabe erwartet");
                if (!raw[k - 1].resolved) continue;
                start = g.tasks[k - 1].end;
            } else if (r.start.starts_with("after ")) {
                bool ready = true;
                std::int64_t latest = 0;
                bool any = false;
                for (std::string_view id : split_ws(trim(std::string_view(r.start).substr(6)))) {
                    int ref = find(id);
                    if (ref < 0) return syntax_error(r.line, "unbekannte Aufgabe „" + std::string(id) + "“ nach „after“");
                    if (!raw[static_cast<std::size_t>(ref)].resolved) {
                        ready = false;
                        break;
                    }
                    latest = any ? std::max(latest, g.tasks[static_cast<std::size_t>(ref)].end) : g.tasks[static_cast<std::size_t>(ref)].end;
                    any = true;
                }
                if (!ready) continue;
                if (!any) return syntax_error(r.line, "Aufgaben-ID nach „after“ erwartet");
                start = latest;
            } else {
                start = parse_gantt_date(r.start, g.date_format);
                if (!start)
                    return syntax_error(r.line, "Datum im Format „" + g.date_format + "“ oder „after ID“ erwartet, gefunden „" +
                                                    r.start + "“");
            }
            std::optional<std::int64_t> end;
            if (auto dur = parse_gantt_duration(r.end)) {
                end = *start + *dur;
            } else if (r.end.starts_with("until ")) {
                int ref = find(trim(std::string_view(r.end).substr(6)));
                if (ref < 0) return syntax_error(r.line, "unbekannte Aufgabe nach „until“");
                if (!raw[static_cast<std::size_t>(ref)].resolved) continue;
                end = g.tasks[static_cast<std::size_t>(ref)].start;
            } else if (auto date = parse_gantt_date(r.end, g.date_format)) {
                end = *date;
            } else {
                return syntax_error(r.line, "Dauer wie „3d“ oder ein Enddatum im Format „" + g.date_format +
                                                "“ erwartet, gefunden „" + r.end + "“");
            }
            task.start = *start;
            task.end = std::max(*start, *end);
            r.resolved = true;
            progress = true;
            ++done;
        }
    }
    for (const auto& r : raw)
        if (!r.resolved) return syntax_error(r.line, "Beginn hängt im Kreis von sich selbst ab („after“)");
    return g;
}

}  // namespace qv
