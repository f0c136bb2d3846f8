// SPDX-License-Identifier: MIT
// The SIMD engines' segment scan, written once over an instruction set's
// traits. Included by exactly one source file per instruction set
// (region_scan_sse2.cpp, region_scan_avx2.cpp), after it has defined
//   ORVANE_SCAN_INLINE  the attributes of every helper here: the
//                       instruction set's target attribute and always_inline;
// and a traits type V with
//   Vector, kBytes (bytes per vector), Load (unaligned), Set32, And, Or, Xor,
//   CmpEq32, NoBitsIn(v, mask) (true when v & mask is 0), NoLaneSet(v) (true
//   when a compare result is all 0) and Visible32(pixels, mask, hidden) (bit
//   i set when pixel i of the 32 at `pixels` is visible).
// Everything here lives in an anonymous namespace, so each including file
// gets its own copy compiled for its own instruction set.
//
// Most blocks of 64 pixels lie wholly inside or outside a run. A gap is
// crossed by one loop that only asks "all hidden?" of each block, a run by
// another that only asks "all visible?"; the block that ends either is
// turned into visibility bits and its edges written. (One loop asking
// whichever question `inside` picks let the compiler load the block before
// the choice, for both questions at once: with 8 vector registers in the
// i686 build, three quarters of those loads went through the stack.)
#pragma once

#include <cstdint>

#include <xmmintrin.h>

#include "orvane/shape/region_scan_edges.h"

#if !defined(ORVANE_SCAN_INLINE)
#error "define ORVANE_SCAN_INLINE before including region_scan_rows.h"
#endif

namespace orvane {
namespace {

constexpr int32_t kBlockPixels = 64;

// The four lines of the block kScanPrefetchBytes after `pixels`, each one:
// asking for every other line, or one per block, ran slower than none.
// Integer arithmetic: the address may lie past the image, where a prefetch
// does no harm.
ORVANE_SCAN_INLINE void PrefetchBlockAhead(const uint8_t* pixels)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(pixels) + kScanPrefetchBytes;
    for (uintptr_t line = 0; line < 4 * kBlockPixels; line += 64)
        _mm_prefetch(reinterpret_cast<const char*>(at + line), _MM_HINT_T0);
}

// True when the 64 pixels at `pixels` are all hidden. A pixel is hidden
// when (p ^ hidden) & mask is 0, so all are when the OR of their p ^ hidden
// has no bit in the mask: two logic operations per vector, as many as a
// search for a byte takes. (That needs `hidden` within the mask: the caller
// asks only then.)
template <typename V>
ORVANE_SCAN_INLINE bool AllHidden64(const uint8_t* pixels, typename V::Vector mask, typename V::Vector hidden)
{
    constexpr int kVectors = 4 * kBlockPixels / V::kBytes;
    auto any = V::Xor(V::Load(pixels), hidden);
    for (int i = 1; i < kVectors; ++i) any = V::Or(any, V::Xor(V::Load(pixels + i * V::kBytes), hidden));
    return V::NoBitsIn(any, mask);
}

// True when the 64 pixels at `pixels` are all visible: no (p & mask) equals
// `hidden`.
template <typename V>
ORVANE_SCAN_INLINE bool AllVisible64(const uint8_t* pixels, typename V::Vector mask, typename V::Vector hidden)
{
    constexpr int kVectors = 4 * kBlockPixels / V::kBytes;
    auto hits = V::CmpEq32(V::And(V::Load(pixels), mask), hidden);
    for (int i = 1; i < kVectors; ++i)
        hits = V::Or(hits, V::CmpEq32(V::And(V::Load(pixels + i * V::kBytes), mask), hidden));
    return V::NoLaneSet(hits);
}

// The SegmentScan of region_scan_edges.h.
template <typename V>
ORVANE_SCAN_INLINE size_t ScanSegmentRows(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end,
                                          int32_t y, VisibilityRule rule, uint32_t* carry)
{
    // A local copy: the edges are written through a byte pointer, which
    // could alias *carry.
    uint32_t inside = *carry;
    // No pixel is hidden when `hidden` has bits outside the mask; the
    // all-hidden test would not see that, so gaps are then read bit by bit
    // (there are none: the first block opens a run that never ends).
    const bool gapsTestable = (rule.hidden & ~rule.mask) == 0;
    const auto mask = V::Set32(rule.mask);
    const auto hidden = V::Set32(rule.hidden);
    const uint8_t* pixels = row + 4 * static_cast<intptr_t>(x);
    const uint8_t* const blocksEnd = pixels + 4 * kBlockPixels * static_cast<intptr_t>((end - x) / kBlockPixels);
    while (pixels != blocksEnd) {
        if (inside) {
            for (; pixels != blocksEnd; pixels += 4 * kBlockPixels) {
                PrefetchBlockAhead(pixels);
                if (!AllVisible64<V>(pixels, mask, hidden)) break;
            }
        } else if (gapsTestable) {
            for (; pixels != blocksEnd; pixels += 4 * kBlockPixels) {
                PrefetchBlockAhead(pixels);
                if (!AllHidden64<V>(pixels, mask, hidden)) break;
            }
        }
        if (pixels == blocksEnd) break;
        const int32_t at = static_cast<int32_t>((pixels - row) / 4);
        k = WriteBlockEdges(runs, k, V::Visible32(pixels, mask, hidden), 32, &inside, at, y);
        k = WriteBlockEdges(runs, k, V::Visible32(pixels + 128, mask, hidden), 32, &inside, at + 32, y);
        pixels += 4 * kBlockPixels;
    }
    x = static_cast<int32_t>((pixels - row) / 4);
    if (end - x >= 32) {
        k = WriteBlockEdges(runs, k, V::Visible32(pixels, mask, hidden), 32, &inside, x, y);
        x += 32;
    }
    // Fewer than 32 left: the 32 pixels that end the segment, read as one
    // block, those before x shifted out (they lie in the row, at x - 32 or
    // later, so reading them is safe).
    if (x < end && end >= 32) {
        const int32_t count = end - x;
        const uint32_t visible = V::Visible32(row + 4 * static_cast<intptr_t>(end - 32), mask, hidden) >> (32 - count);
        k = WriteBlockEdges(runs, k, visible, count, &inside, x, y);
        x = end;
    }
    k = ScanTail(runs, k, row, x, end, y, rule, &inside);
    *carry = inside;
    return k;
}

}  // namespace
}  // namespace orvane
