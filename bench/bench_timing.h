// SPDX-License-Identifier: MIT
// Wall-clock timing for the plain timing programs: one piece of work in
// seconds, and the median of many rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace orvane::bench {

template <typename Work>
double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 0 for no rounds.
inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace orvane::bench
