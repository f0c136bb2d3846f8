// SPDX-License-Identifier: MIT
// Rect and Intersect: the rectangle type shared by the blend loops, the
// region builders and the background capture. Platform-free.
#pragma once

#include <cstdint>

namespace orvane {

// left, top, right, bottom; empty when right <= left or bottom <= top.
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

inline bool operator==(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

// The overlap of a and b. Without overlap the result keeps the larger left
// and top and has zero width or height: never inverted, never reset to 0.
inline Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r;
    r.left = a.left > b.left ? a.left : b.left;
    r.top = a.top > b.top ? a.top : b.top;
    r.right = a.right < b.right ? a.right : b.right;
    r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

}  // namespace orvane
