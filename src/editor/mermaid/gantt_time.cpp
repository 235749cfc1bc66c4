// Gantt dates: the calendar, reading dates in a dateFormat and durations,
// and writing times in an axisFormat.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "editor/mermaid/gantt.hpp"
#include "store/text.hpp"

namespace qv {

// Converts between calendar dates, text and milliseconds counted from 1970-01-01, with no time
// zone. Everything rests on day numbers: the date reader turns its fields into a day number plus
// time of day, and the formatter splits a time back into both. Division rounds down rather than
// towards zero, so times before 1970 fall on the right day with a time of day that is not
// negative. Readers return an empty optional for text that does not fit, which lets callers try
// one form after another.
std::int64_t gantt_floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : (a - b + 1) / b; }

std::int64_t gantt_days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so the leap day comes last and January and February belong
    // to the year before.
    y -= m <= 2;
    // The Gregorian calendar repeats every 400 years, or 146097 days. The shift by 399 rounds
    // negative years down, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day within the year from 1 March, which is 0. The factor 153 / 5 reproduces the pattern
    // of 31 and 30 day months. January is month 10 here, so 1 January gives (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 1 March of year 0 to 1970-01-01, which makes that date day
    // 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of gantt_days_from_civil, with the same 400-year blocks and years from March.
GanttCivil gantt_civil_from_days(std::int64_t days) {
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before dividing by 365, so the last day of a leap year does not
    // spill into the next year. Day 0 gives doe 135080, and (135080 - 92 + 3 - 0) / 365 = 369,
    // that is 1969 counted from March.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp is 0 for March and 11 for February. Day 306 gives 1532 / 153 = 10, which is January, and
    // the return line adds the year back for January and February.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {y + (month <= 2), month, day};
}

std::int64_t gantt_min_time() { return gantt_days_from_civil(0, 1, 1) * kGanttDay; }
// The first moment of year 10000. Dates that are read lie before it, but a task may end exactly on
// it.
std::int64_t gantt_max_time() { return gantt_days_from_civil(10000, 1, 1) * kGanttDay; }

namespace {

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table.
unsigned days_in_month(std::int64_t y, unsigned m) {
    static const unsigned d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : d[m - 1];
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Reads 1 to `max` digits (exactly `max` when `exact`).
bool digits(std::string_view s, std::size_t& p, std::size_t max, bool exact, std::int64_t& out) {
    // p has moved past the digits even when the result is false, so callers must give up then and
    // not try another token at the same place.
    std::size_t start = p;
    out = 0;
    while (p < s.size() && p - start < max && s[p] >= '0' && s[p] <= '9') out = out * 10 + (s[p++] - '0');
    return exact ? p - start == max : p > start;
}

// A month name or its first three letters, any case.
bool month_name(std::string_view s, std::size_t& p, std::int64_t& month) {
    for (int m = 0; m < 12; ++m) {
        std::string_view full = kMonths[m];
        // The full name goes first; otherwise "March" would match as "Mar" and leave "ch" unread.
        for (std::size_t len : {full.size(), std::size_t{3}}) {
            if (p + len <= s.size() && equals_ignore_ascii_case(s.substr(p, len), full.substr(0, len))) {
                p += len;
                month = m + 1;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Walks format and text side by side with the cursors f and p, each token storing its number in a
// field. The fields are combined only after the whole format is read, since am/pm or the year may
// come after what they affect. Fields the format lacks keep their defaults, so "HH:mm" gives a
// time on 1970-01-01.
std::optional<std::int64_t> parse_gantt_date(std::string_view text, std::string_view format) {
    text = trim(text);
    std::int64_t year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, milli = 0, day_of_year = 0;
    int meridiem = -1;  // 0 am, 1 pm
    std::size_t p = 0, f = 0;
    auto at = [&](std::string_view tok) { return format.substr(f).starts_with(tok); };
    while (f < format.size()) {
        std::int64_t v = 0;
        // Longer tokens first where one begins with another.
        struct Tok {
            std::string_view name;
            std::size_t max;
            bool exact;
            std::int64_t* into;
        };
        // The first matching entry wins, so YYYY must stand before YY and SSS before SS. Entries
        // marked exact need all their digits: "MM" refuses "3-", while "M" takes one or two
        // digits.
        const Tok toks[] = {{"YYYY", 4, true, &year}, {"YY", 2, true, &year},        {"DDDD", 3, true, &day_of_year},
                            {"DDD", 3, false, &day_of_year}, {"DD", 2, true, &day}, {"D", 2, false, &day},
                            {"MM", 2, true, &month},  {"M", 2, false, &month},       {"HH", 2, true, &hour},
                            {"H", 2, false, &hour},   {"hh", 2, true, &hour},        {"h", 2, false, &hour},
                            {"mm", 2, true, &minute}, {"m", 2, false, &minute},      {"ss", 2, true, &second},
                            {"s", 2, false, &second}, {"SSS", 3, true, &milli},      {"SS", 2, true, &milli},
                            {"S", 1, true, &milli}};
        // Month names are tested ahead of the table, whose "MM" would otherwise match the first
        // half. Either token accepts the long or the short name.
        if (at("MMMM") || at("MMM")) {
            if (!month_name(text, p, month)) return std::nullopt;
            f += at("MMMM") ? 4 : 3;
            continue;
        }
        // Tested before the table, where "D" would match and leave the "o" as plain text. The
        // suffix may be left out.
        if (at("Do")) {
            if (!digits(text, p, 2, false, day)) return std::nullopt;
            for (std::string_view suffix : {"st", "nd", "rd", "th"})
                if (text.substr(p).starts_with(suffix)) p += 2;
            f += 2;
            continue;
        }
        if (at("Q")) {
            if (!digits(text, p, 1, true, v) || v < 1 || v > 4) return std::nullopt;
            // A quarter stands for its first month: 3 gives (3 - 1) * 3 + 1 = 7, July.
            month = (v - 1) * 3 + 1;
            ++f;
            continue;
        }
        if (at("A") || at("a")) {
            if (p + 2 > text.size()) return std::nullopt;
            std::string am = ascii_lower(text.substr(p, 2));
            if (am != "am" && am != "pm") return std::nullopt;
            // Only noted here, since the hour may be read later in the format.
            meridiem = am == "pm";
            p += 2;
            ++f;
            continue;
        }
        // Accepts "Z", "+02:00" or "+0200". The digits must be there, but their value is not used.
        if (at("ZZ") || at("Z")) {  // an offset is read and the wall-clock time kept
            f += at("ZZ") ? 2 : 1;
            if (p < text.size() && text[p] == 'Z') {
                ++p;
                continue;
            }
            if (p >= text.size() || (text[p] != '+' && text[p] != '-')) return std::nullopt;
            ++p;
            if (!digits(text, p, 2, true, v)) return std::nullopt;
            if (p < text.size() && text[p] == ':') ++p;
            if (!digits(text, p, 2, true, v)) return std::nullopt;
            continue;
        }
        if (at("X") || at("x")) {  // Unix seconds (with a fraction) / milliseconds
            bool seconds = at("X");
            // The number takes all the remaining text, so nothing may follow this token in the
            // format. It is a complete time by itself and returns at once, leaving aside any
            // fields read before.
            if (f + 1 != format.size()) return std::nullopt;
            std::string_view rest = text.substr(p);
            double d = 0;
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), d);
            if (ec != std::errc() || end != rest.data() + rest.size() || !std::isfinite(d)) return std::nullopt;
            double ms = seconds ? d * 1000 : d;
            // The range is checked while the value is still a double, because rounding a huge
            // number to an integer would have no defined result.
            if (ms < static_cast<double>(gantt_min_time()) || ms >= static_cast<double>(gantt_max_time()))
                return std::nullopt;
            return static_cast<std::int64_t>(std::llround(ms));
        }
        // Brackets are the way to put letters such as "a", "h" or "s" into a format as plain text,
        // as they are tokens otherwise.
        if (at("[")) {  // [escaped text]
            std::size_t close = format.find(']', f);
            if (close == std::string_view::npos) return std::nullopt;
            std::string_view lit = format.substr(f + 1, close - f - 1);
            if (!text.substr(p).starts_with(lit)) return std::nullopt;
            p += lit.size();
            f = close + 1;
            continue;
        }
        const Tok* tok = nullptr;
        for (const auto& t : toks)
            if (at(t.name)) {
                tok = &t;
                break;
            }
        if (tok) {
            if (!digits(text, p, tok->max, tok->exact, v)) return std::nullopt;
            // Two-digit years turn at 69: "68" is 2068 and "69" is 1969.
            if (tok->name == "YY") v += v < 69 ? 2000 : 1900;
            // Short fractions are scaled to milliseconds: "25" read by SS is 250, "5" read by S is
            // 500.
            if (tok->name == "SS") v *= 10;
            if (tok->name == "S") v *= 100;
            *tok->into = v;
            f += tok->name.size();
            continue;
        }
        // Any other character of the format must appear in the text unchanged.
        if (p >= text.size() || text[p] != format[f]) return std::nullopt;
        ++p;
        ++f;
    }
    // Text left over is a failure, so a date with a time does not pass for a plain date.
    if (p != text.size()) return std::nullopt;
    if (meridiem >= 0) {
        if (hour < 1 || hour > 12) return std::nullopt;
        // 12 wraps to 0 before the half day is added: 12 am is hour 0, 12 pm is 12 and 1 pm is 13.
        hour = hour % 12 + (meridiem ? 12 : 0);
    }
    // The month is tested before days_in_month uses it as an index. Hour 24 and second 60 are
    // refused.
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, static_cast<unsigned>(month)) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::int64_t days = gantt_days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // A day of the year replaces month and day. Day 60 is 29 February in 2024 and 1 March in 2023.
    if (day_of_year > 0) {
        if (day_of_year > (leap(year) ? 366 : 365)) return std::nullopt;
        days = gantt_days_from_civil(year, 1, 1) + day_of_year - 1;
    }
    return days * kGanttDay + ((hour * 60 + minute) * 60 + second) * kGanttSecond + milli;
}

namespace {

// `from` moved by whole calendar months, the day kept or cut to the month's last.
std::optional<std::int64_t> add_months(std::int64_t from, std::int64_t months) {
    std::int64_t days = gantt_floor_div(from, kGanttDay);
    std::int64_t rest = from - days * kGanttDay;
    GanttCivil c = gantt_civil_from_days(days);
    // Months are counted from year 0 with January as 0, so adding and carrying into the year is
    // plain arithmetic; the division below takes the year back out.
    std::int64_t m = c.year * 12 + (c.month - 1) + months;
    std::int64_t y = gantt_floor_div(m, 12);
    if (y < 0 || y > 9999) return std::nullopt;
    unsigned mon = static_cast<unsigned>(m - y * 12 + 1);
    // 31 January 2024 plus one month is 29 February; the time of day in rest is kept.
    unsigned day = std::min(c.day, days_in_month(y, mon));
    return gantt_days_from_civil(y, mon, day) * kGanttDay + rest;
}

}  // namespace

// from is needed because months and years differ in length depending on where they begin. No sign
// is accepted, so a duration is never negative.
std::optional<std::int64_t> parse_gantt_duration(std::string_view text, std::int64_t from) {
    text = trim(text);
    std::size_t k = 0;
    while (k < text.size() && ((text[k] >= '0' && text[k] <= '9') || text[k] == '.')) ++k;
    if (k == 0) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + k, v);
    // All the characters gathered must form one number, so "1.2.3d" is refused.
    if (ec != std::errc() || end != text.data() + k || !std::isfinite(v)) return std::nullopt;
    std::string_view unit = text.substr(k);
    // Nothing longer than the calendar we handle: 10000 years.
    constexpr double kMax = 10000.0 * 366 * 86400 * 1000;
    // Case matters: "M" is months, "m" below is minutes.
    if (unit == "M" || unit == "y") {
        double months = unit == "y" ? v * 12 : v;
        if (months > 10000.0 * 12) return std::nullopt;
        double whole = std::floor(months);
        auto to = add_months(from, static_cast<std::int64_t>(whole));
        if (!to) return std::nullopt;
        // Whole months follow the calendar and the fraction counts as part of 30 days. "1.5M" from
        // 31 January 2024 is 29 days to 29 February plus 15 days, 44 in all.
        double frac = (months - whole) * 30 * static_cast<double>(kGanttDay);
        return *to - from + static_cast<std::int64_t>(std::llround(frac));
    }
    double ms = 0;
    if (unit == "ms") ms = 1;
    else if (unit == "s") ms = 1000;
    else if (unit == "m") ms = 60e3;
    else if (unit == "h") ms = 3600e3;
    else if (unit == "d") ms = 86400e3;
    else if (unit == "w") ms = 7 * 86400e3;
    else return std::nullopt;
    double total = v * ms;
    // Tested before rounding, so the result fits the integer and the caller can compare it with
    // the time left.
    if (total > kMax) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(total));
}

std::string format_gantt_time(std::int64_t t, std::string_view format) {
    std::int64_t d = gantt_floor_div(t, kGanttDay);
    std::int64_t ms_of_day = t - d * kGanttDay;
    std::int64_t secs = ms_of_day / 1000;
    GanttCivil c = gantt_civil_from_days(d);
    int weekday = gantt_weekday(d);
    int yday = static_cast<int>(d - gantt_days_from_civil(c.year, 1, 1));  // 0-based
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A "%" at the very end has no directive and is written as it is.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        char pad = 0;  // 0: the directive's own padding
        char c2 = format[++i];
        // An optional flag between "%" and the letter changes the padding of numbers: "-" for
        // none, "_" for blanks, "0" for zeros. For 5 March, "%d" gives "05" and "%-d" gives "5".
        if ((c2 == '-' || c2 == '_' || c2 == '0') && i + 1 < format.size()) {
            pad = c2;
            c2 = format[++i];
        }
        auto num = [&](std::int64_t v, int width, char own_pad = '0') {
            char p = pad == 0 ? own_pad : pad == '-' ? 0 : pad == '_' ? ' ' : '0';
            std::string s = std::to_string(v < 0 ? -v : v);
            if (p)
                while (static_cast<int>(s.size()) < width) s.insert(s.begin(), p);
            // The sign goes in after the padding, so it stands in front of the zeros and does not
            // count towards the width.
            if (v < 0) s.insert(s.begin(), '-');
            out += s;
        };
        // ISO 8601 week and its year (the week with the year's first Thursday).
        auto iso = [&](bool want_year) -> std::int64_t {
            // (weekday + 6) % 7 counts from Monday as 0, so this is the Thursday of the same week,
            // whose year owns the week. Friday 2021-01-01 leads to 2020-12-31, day 365 from 0, and
            // 365 / 7 + 1 = 53: week 53 of 2020.
            std::int64_t thursday = d - ((weekday + 6) % 7) + 3;
            GanttCivil tc = gantt_civil_from_days(thursday);
            if (want_year) return tc.year;
            return (thursday - gantt_days_from_civil(tc.year, 1, 1)) / 7 + 1;
        };
        switch (c2) {
            case 'Y': num(c.year, 4); break;
            // Adding 100 before the second remainder keeps the two digits positive for years below
            // 0.
            case 'y': num(((c.year % 100) + 100) % 100, 2); break;
            case 'G': num(iso(true), 4); break;
            case 'g': num(((iso(true) % 100) + 100) % 100, 2); break;
            case 'm': num(c.month, 2); break;
            case 'd': num(c.day, 2); break;
            case 'e': num(c.day, 2, ' '); break;
            case 'H': num(secs / 3600, 2); break;
            // Hour 0 gives 11 % 12 + 1 = 12 and hour 13 gives 24 % 12 + 1 = 1.
            case 'I': num((secs / 3600 + 11) % 12 + 1, 2); break;
            case 'p': out += secs < 43200 ? "AM" : "PM"; break;
            case 'M': num(secs / 60 % 60, 2); break;
            case 'S': num(secs % 60, 2); break;
            case 'L': num(ms_of_day % 1000, 3); break;
            // Times hold whole milliseconds, so the last three of the six digits are 0.
            case 'f': num(ms_of_day % 1000 * 1000, 6); break;
            case 'b': out += std::string_view(kMonths[c.month - 1]).substr(0, 3); break;
            case 'B': out += kMonths[c.month - 1]; break;
            case 'a': out += std::string_view(kDays[weekday]).substr(0, 3); break;
            case 'A': out += kDays[weekday]; break;
            case 'j': num(yday + 1, 3); break;
            case 'q': num((c.month - 1) / 3 + 1, 1); break;
            case 'w': num(weekday, 1); break;
            case 'u': num(weekday == 0 ? 7 : weekday, 1); break;
            // Weeks start on Sunday for U and on Monday for W; days before the first such day are
            // week 0. In 2021, Friday 1 January gives (0 + 7 - 5) / 7 = 0 and Sunday 3 January
            // gives (2 + 7 - 0) / 7 = 1.
            case 'U': num((yday + 7 - weekday) / 7, 2); break;
            case 'W': num((yday + 7 - (weekday + 6) % 7) / 7, 2); break;
            case 'V': num(iso(false), 2); break;
            case 's': num(gantt_floor_div(t, 1000), 1); break;
            case 'Q': num(t, 1); break;
            case 'Z': out += "+0000"; break;
            // These three call the function again with fixed formats that contain none of c, x or
            // X, so the recursion goes one level deep.
            case 'c': out += format_gantt_time(t, "%a %b %e %H:%M:%S %Y"); break;
            case 'x': out += format_gantt_time(t, "%m/%d/%Y"); break;
            case 'X': out += format_gantt_time(t, "%H:%M:%S"); break;
            case '%': out += '%'; break;
            // An unknown directive is written back unchanged, with its flag, so it stays visible
            // in the output.
            default:
                out += '%';
                if (pad) out += pad;
                out += c2;
        }
    }
    return out;
}

}  // namespace qv
