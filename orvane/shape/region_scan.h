// SPDX-License-Identifier: MIT
// The run scan behind the region builders: turns the visible pixels of a
// 32-bit view into a block laid out as the system's RGNDATA record, ready
// for one ExtCreateRegion call. Platform-free: no <windows.h>.
#pragma once

#include <cstdint>

#include "orvane/image/pixel_view.h"
#include "orvane/shape/rect_array.h"

namespace orvane {

// A pixel word p (0xAARRGGBB) is visible when (p & mask) != hidden: one
// masked compare, the same loop for every rule.
struct VisibilityRule {
    uint32_t mask;
    uint32_t hidden;
};

// Visible when the alpha byte is not 0.
inline VisibilityRule AlphaVisibility()
{
    return VisibilityRule{0xFF000000u, 0};
}

// Visible when blue, green and red differ from the key. `colorRef` is
// 0x00BBGGRR: red and blue swap places to meet the pixel's order, and the
// key's top byte is dropped.
inline VisibilityRule ColorKeyVisibility(uint32_t colorRef)
{
    const uint32_t key = ((colorRef & 0xFFu) << 16) | (colorRef & 0xFF00u) | ((colorRef >> 16) & 0xFFu);
    return VisibilityRule{0x00FFFFFFu, key};
}

// How far ahead of the block in work the SIMD scans ask for its lines: a
// page, where the processor's own prefetcher, which stays inside a page,
// does not reach.
// Without it the loads alone keep too few lines in flight, SSE2's (twice as
// many per byte) most: on 1080p images that a slow pass had just read,
// gaps and runs went 1.2 to 1.5 times faster with it, and 4 KB did better
// than 1 or 2 KB. (Right after a fast pass, with every line at hand, AVX2
// lost about 6% to the extra instructions, SSE2 nothing.)
constexpr uintptr_t kScanPrefetchBytes = 4096;

// Element 0 of the block: RGNDATAHEADER without its bounds.
struct RegionHeader {
    uint32_t dwSize;    // 32: the header, bounds included
    uint32_t iType;     // 1: RDH_RECTANGLES
    uint32_t nCount;    // run rectangles after the two header elements
    uint32_t nRgnSize;  // 0
};
static_assert(sizeof(RegionHeader) == sizeof(Rect), "the header fills one element");

constexpr size_t kRegionHeaderElements = 2;

// Fills `rects` with the block for `view` (pixels read as 32-bit words,
// only the first `width` of each row, rows `stride` bytes apart):
//   element 0: the header, nCount written after the scan;
//   element 1: the bounds, always (0, 0, width, height);
//   then one rectangle (left, y, right, y + 1) per run of visible pixels,
//   rows from 0 on, runs left to right, nothing merged.
// The array starts with room for the header, two runs per row and one
// row's densest runs (of at most 4096 pixels): 2 x height + 2 + (w + 2) / 2
// elements, w the width up to 4096; shapes with more runs grow it.
// False when that capacity or a later one would not fit (nothing allocated
// in the first case), when memory runs out, or when there are pixels to read
// but no `bits`; the array's contents are then undefined.
// Runs the fastest engine this processor offers.
bool ScanRegionRuns(RectArray* rects, const PixelView& view, VisibilityRule rule);

// The scan's engines: all give the same block for every input. Plain reads
// one pixel a step and runs everywhere; the SIMD engines skip blocks of 64
// pixels that lie wholly inside or outside a run and turn the others into
// words of visibility bits.
enum class ScanEngine {
    Plain,
    Sse2,
    Avx2,
};

// "plain", "sse2" or "avx2", for reports.
inline const char* ScanEngineName(ScanEngine engine)
{
    switch (engine) {
    case ScanEngine::Plain: return "plain";
    case ScanEngine::Sse2: return "sse2";
    case ScanEngine::Avx2: return "avx2";
    }
    return "?";
}

// True when this processor (and, for AVX2, the operating system) can run it.
bool ScanEngineAvailable(ScanEngine engine);

// The widest available engine.
ScanEngine FastestScanEngine();

// ScanRegionRuns with a chosen engine; false, with the array untouched, for
// an engine this processor cannot run.
bool ScanRegionRunsWith(ScanEngine engine, RectArray* rects, const PixelView& view, VisibilityRule rule);

// Byte size of the block in `rects`: 32 + 16 x nCount.
inline uint32_t RegionBlockSize(const RectArray& rects)
{
    return static_cast<uint32_t>(rects.count() * sizeof(Rect));
}

}  // namespace orvane
