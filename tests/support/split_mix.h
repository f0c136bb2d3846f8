// SPDX-License-Identifier: MIT
// SplitMix: a small seeded random generator (splitmix64) for the tests'
// random cases, so that any case can be run again from its seed.
// Platform-free; the host tests use it too.
#pragma once

#include <cstdint>

namespace orvane_test {

class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : state_(seed) {}

    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    uint32_t Word() { return static_cast<uint32_t>(Next()); }

    // 0 to n - 1.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

    // low to high, both included.
    int32_t Between(int32_t low, int32_t high)
    {
        return static_cast<int32_t>(low +
                                    static_cast<int64_t>(Next() % (static_cast<uint64_t>(high - low) + 1)));
    }

private:
    uint64_t state_;
};

}  // namespace orvane_test
