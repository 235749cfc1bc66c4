#pragma once
// The bytes of a write journal as `write_file_safe` leaves one behind when it
// is cut short (see safe_write.cpp), for tests that stage such leftovers.
#include <string>
#include <string_view>

#include "store/hash.hpp"

namespace qv {

// `intact` false: the last byte of the check is missing, as when the write
// of the journal itself was cut short.
inline std::string journal_bytes(std::string_view name, std::string_view data, bool intact = true) {
    std::string j = "QVJ1";
    for (int i = 0; i < 4; ++i) j += static_cast<char>((name.size() >> (8 * i)) & 0xFF);
    for (int i = 0; i < 8; ++i) j += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    Fnv1a h;
    h.mix(j.data(), j.size());
    h.mix(name.data(), name.size());
    h.mix(data.data(), data.size());
    j += name;
    j += data;
    for (int i = 0; i < 8; ++i) j += static_cast<char>((h.value >> (8 * i)) & 0xFF);
    if (!intact) j.pop_back();
    return j;
}

}  // namespace qv
