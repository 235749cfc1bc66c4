/*
 * Subtracts two clock readings to give elapsed seconds, fractional or cut toward zero.
 */
#include "app/frame_io.hpp"

namespace qv {

float seconds_between(MonoTime from, MonoTime to) {
    const auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    // Both parts keep the sign: -1.5 s splits into -1 and -500000000.
    const long long secs = d / 1000000000LL;
    const long long nanos = d % 1000000000LL;
    return static_cast<float>(secs) + static_cast<float>(nanos) / 1e9f;
}

long long whole_seconds_between(MonoTime from, MonoTime to) {
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

}  // namespace qv
