// SPDX-License-Identifier: MIT
// How gtest prints the small value types the tests compare, so that a failed
// EXPECT_EQ shows both values: orvane::Rect everywhere, and on Windows RECT
// (compared by value too). Include it in every test that
// compares them; it holds no other code. Platform-free but for the Windows part.
#pragma once

#include <ostream>

#include "orvane/image/rect.h"

namespace orvane {

inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "Rect{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

}  // namespace orvane

#ifdef _WIN32
#include <windows.h>

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "RECT{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
#endif
