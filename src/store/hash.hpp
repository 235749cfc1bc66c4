#pragma once
// FNV-1a, 64 bits: cache keys made of a few fields.
#include <cstddef>
#include <cstdint>

namespace qv {

struct Fnv1a {
    std::uint64_t value = 1469598103934665603ull;
    void mix(const void* data, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= b[i];
            value *= 1099511628211ull;
        }
    }
};

}  // namespace qv
