#pragma once
// Local-time formatting and the built-in German month names.
#include <ctime>
#include <string>
#include <string_view>

#include "store/fs.hpp"

namespace qv {

// strftime of `t` in the local time zone.
std::string format_local(TimePoint t, const char* format);
std::tm local_tm(TimePoint t);
// "Jan.", "Feb.", "März", … for month 1 to 12.
std::string_view german_month_abbrev(int month);

}  // namespace qv
