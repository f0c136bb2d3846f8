// SPDX-License-Identifier: MIT
// The inner part of the run scan that every engine shares: a row is read as
// the edges of its runs, the x positions where visibility changes, found 32
// (or fewer) pixels at a time from a word of visibility bits.
//
// Edge k of the scan (0, 1, 2, ... over all rows so far) is written as the
// two words (x, y + k % 2) at byte 8k of the runs: an even edge is the left
// and top of run k / 2, an odd one its right and bottom. Every row ends with
// an even number of edges (a run still open at its end is closed there), so
// the parity carries from row to row and nothing per run is branched on.
// Platform-free: no <windows.h>.
#pragma once

#include <cstdint>
#include <cstring>

#include "orvane/shape/region_scan.h"

namespace orvane {

// Scans pixels [x, end) of `row` (which points at the row's pixel 0),
// writing edges from k on; returns the next edge number. *carry is 1 when
// the pixel before x is visible, and is left as that of the pixel end - 1.
using SegmentScan = size_t (*)(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end, int32_t y,
                               VisibilityRule rule, uint32_t* carry);

// Writes edge k; returns k + 1.
inline size_t WriteEdge(uint8_t* runs, size_t k, int32_t x, int32_t y)
{
    const int32_t pair[2] = {x, y + static_cast<int32_t>(k & 1)};
    std::memcpy(runs + 8 * k, pair, sizeof pair);
    return k + 1;
}

// One edge per set bit of `edges`, bit i at pixel x + i. (Writing four
// slots a step with one branch, past the last edge, ran no faster on the
// host and slower in the i686 build, short of registers.)
inline size_t WriteEdges(uint8_t* runs, size_t k, uint32_t edges, int32_t x, int32_t y)
{
    while (edges) {
        k = WriteEdge(runs, k, x + __builtin_ctz(edges), y);
        edges &= edges - 1;
    }
    return k;
}

// The edges of `count` pixels (1 to 32) from x, whose visibility is bit i of
// `visible` (bits from `count` on are 0). A visible pixel after a hidden one
// starts a run, a hidden one after a visible one ends it.
inline size_t WriteBlockEdges(uint8_t* runs, size_t k, uint32_t visible, int32_t count, uint32_t* carry, int32_t x,
                              int32_t y)
{
    const uint32_t edges = (visible ^ ((visible << 1) | *carry)) & (0xFFFFFFFFu >> (32 - count));
    *carry = (visible >> (count - 1)) & 1;
    return WriteEdges(runs, k, edges, x, y);
}

// Visibility bits of `count` pixels (at most 32), one masked compare each.
inline uint32_t VisibleBits(const uint8_t* pixels, int32_t count, VisibilityRule rule)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, pixels + 4 * static_cast<intptr_t>(i), sizeof pixel);
        bits |= static_cast<uint32_t>((pixel & rule.mask) != rule.hidden) << i;
    }
    return bits;
}

// The last pixels of a segment, fewer than a SIMD block.
inline size_t ScanTail(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end, int32_t y,
                       VisibilityRule rule, uint32_t* carry)
{
    if (end <= x) return k;
    const int32_t count = end - x;
    return WriteBlockEdges(runs, k, VisibleBits(row + 4 * static_cast<intptr_t>(x), count, rule), count, carry, x, y);
}

// The SIMD engines' segments; call one only when ScanEngineAvailable says so.
#if defined(__i386__) || defined(__x86_64__)
#define ORVANE_SCAN_SIMD 1
size_t Sse2ScanSegment(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end, int32_t y,
                       VisibilityRule rule, uint32_t* carry);
size_t Avx2ScanSegment(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end, int32_t y,
                       VisibilityRule rule, uint32_t* carry);
#endif

}  // namespace orvane
