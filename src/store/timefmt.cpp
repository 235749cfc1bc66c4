/*
 * Turns time points into local calendar fields and formatted text, and names months in German from
 * a fixed table, whatever the process locale.
 */
#include "store/timefmt.hpp"

namespace qv {

std::tm local_tm(TimePoint t) {
    const std::time_t tt = Clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

std::string format_local(TimePoint t, const char* format) {
    const std::tm tm = local_tm(t);
    char buf[256];
    // Gives 0, and so an empty string, when the text and its terminator exceed the buffer.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::string_view german_month_abbrev(int month) {
    static constexpr std::string_view names[12] = {"Jan.", "Feb.", "März", "Apr.", "Mai",  "Juni",
                                                   "Juli", "Aug.", "Sep.", "Okt.", "Nov.", "Dez."};
    // Months count from 1 here, whereas tm_mon counts from 0.
    if (month < 1 || month > 12) return {};
    return names[month - 1];
}

}  // namespace qv
