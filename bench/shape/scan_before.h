// SPDX-License-Identifier: MIT
// The region run scan as it was before the SIMD engines, kept for the
// benchmarks' "before" figures: one pixel a step, one append per run into an
// array that doubles when full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvane/shape/region_scan.h"

namespace shape_bench {

// Builds a region block in one rects array: two leading elements for the header and bounds, then
// one rectangle per horizontal run of visible pixels, top to bottom and left to right. The outer
// function prepares the array and walks the rows, the row scan appends runs, and the pixel test
// applies the rule's mask.
inline bool BeforeVisible(const uint8_t* row, int32_t x, orvane::VisibilityRule rule)
{
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * static_cast<intptr_t>(x), sizeof pixel);
    return (pixel & rule.mask) != rule.hidden;
}

inline bool BeforeScanRow(orvane::RectArray* rects, const uint8_t* row, int32_t width, int32_t y,
                          orvane::VisibilityRule rule)
{
    int32_t x = 0;
    for (;;) {
        while (x < width && !BeforeVisible(row, x, rule)) ++x;
        if (x == width) return true;
        const int32_t left = x;
        while (x < width && BeforeVisible(row, x, rule)) ++x;
        // The right edge is exclusive: visible pixels 3 to 5 give left 3 and right 6, and the
        // search resumes at 6.
        if (!rects->Append(orvane::Rect{left, y, x, y + 1})) return false;
    }
}

inline bool ScanBeforeOnePixelPerStep(orvane::RectArray* rects, const orvane::PixelView& view,
                                      orvane::VisibilityRule rule)
{
    const int32_t rows = view.height > 0 ? view.height : 0;
    const int32_t columns = view.width > 0 ? view.width : 0;
    // Null bits are accepted when the image has no pixels, since no row is then read.
    if (rows > 0 && columns > 0 && !view.bits) return false;
    // Room for two runs per row, computed in 64 bits so that doubling the row count cannot
    // overflow before the limit check.
    const uint64_t capacity = 2 * static_cast<uint64_t>(rows) + orvane::kRegionHeaderElements;
    if (capacity > orvane::RectArray::kMaxElements) return false;
    if (!rects->Create(static_cast<size_t>(capacity))) return false;
    const orvane::RegionHeader header = {32, 1, 0, 0};
    orvane::Rect headerElement;
    std::memcpy(&headerElement, &header, sizeof headerElement);
    rects->Append(headerElement);
    rects->Append(orvane::Rect{0, 0, view.width, view.height});
    const uint8_t* row = view.bits;
    for (int32_t y = 0; columns > 0 && y < rows; ++y) {
        // Stepping before each later row keeps the pointer from moving beyond the last one.
        if (y > 0) row += view.stride;
        if (!BeforeScanRow(rects, row, columns, y, rule)) return false;
    }
    // The run total is known only now, so it replaces the zero count written into the header
    // earlier.
    const uint32_t runs = static_cast<uint32_t>(rects->count() - orvane::kRegionHeaderElements);
    std::memcpy(reinterpret_cast<uint8_t*>(rects->data()) + offsetof(orvane::RegionHeader, nCount), &runs,
                sizeof runs);
    return true;
}

}  // namespace shape_bench
