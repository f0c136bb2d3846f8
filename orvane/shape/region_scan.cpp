// SPDX-License-Identifier: MIT
#include "orvane/shape/region_scan.h"

#include <cstddef>
#include <cstring>

#include "orvane/shape/region_scan_edges.h"

#if ORVANE_SCAN_SIMD
#include "orvane/blend/blend_simd.h"
#endif

namespace orvane {
namespace {

// Rows are scanned in segments of at most this many pixels, so that the
// room made before each one stays small however wide the image.
constexpr int32_t kSegmentPixels = 4096;

inline bool Visible(const uint8_t* row, int32_t x, VisibilityRule rule)
{
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * static_cast<intptr_t>(x), sizeof pixel);
    return (pixel & rule.mask) != rule.hidden;
}

// One pixel a step: along a run or a gap until it ends, then one edge.
size_t PlainScanSegment(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end, int32_t y,
                        VisibilityRule rule, uint32_t* carry)
{
    uint32_t inside = *carry;  // a local: the edges' byte pointer could alias *carry
    for (;;) {
        if (inside)
            while (x < end && Visible(row, x, rule)) ++x;
        else
            while (x < end && !Visible(row, x, rule)) ++x;
        if (x == end) break;
        k = WriteEdge(runs, k, x, y);
        inside ^= 1;
    }
    *carry = inside;
    return k;
}

SegmentScan SegmentScanOf(ScanEngine engine)
{
    switch (engine) {
#if ORVANE_SCAN_SIMD
    case ScanEngine::Sse2: return Sse2ScanSegment;
    case ScanEngine::Avx2: return Avx2ScanSegment;
#endif
    default: return PlainScanSegment;
    }
}

// Makes room for `more` edges after the first `edges`. A full array grows
// to what the rows scanned so far foretell for the whole image (as many
// runs per row again) or to twice its size if that is more, but never past
// `most` (what the densest image of this size needs): dense shapes move the
// array once or twice, not once per doubling.
bool MakeRoom(RectArray* rects, size_t edges, size_t more, int32_t y, int32_t rows, uint64_t most)
{
    const uint64_t needed = kRegionHeaderElements + (static_cast<uint64_t>(edges) + more + 1) / 2;
    if (needed <= rects->capacity()) return true;
    uint64_t grown = RectArray::GrownCapacity(rects->capacity());
    if (y > 0) {
        const uint64_t foretold = kRegionHeaderElements + edges / 2 * static_cast<uint64_t>(rows) / y + more;
        if (foretold > grown) grown = foretold;
    }
    if (grown > most) grown = most;
    if (grown > RectArray::kMaxElements) grown = RectArray::kMaxElements;
    if (grown < needed) grown = needed;
    if (grown > RectArray::kMaxElements) return false;
    return rects->Reserve(static_cast<size_t>(grown));
}

// Where the runs begin, after the header; taken again after every growth.
uint8_t* RunsOf(RectArray* rects)
{
    return reinterpret_cast<uint8_t*>(rects->data() + kRegionHeaderElements);
}

bool Scan(SegmentScan scan, RectArray* rects, const PixelView& view, VisibilityRule rule)
{
    const int32_t rows = view.height > 0 ? view.height : 0;
    const int32_t columns = view.width > 0 ? view.width : 0;
    if (rows > 0 && columns > 0 && !view.bits) return false;

    // Room for the header, two runs per row, and the room made before the
    // last segment of a row (an edge per pixel): the common shapes never
    // move the array.
    const uint64_t segment = columns < kSegmentPixels ? columns : kSegmentPixels;
    const uint64_t capacity = kRegionHeaderElements + 2 * static_cast<uint64_t>(rows) + (segment + 2) / 2;
    if (capacity > RectArray::kMaxElements) return false;
    if (!rects->Create(static_cast<size_t>(capacity))) return false;

    // The two header elements fit the capacity: these appends cannot fail.
    const RegionHeader header = {32, 1, 0, 0};
    Rect headerElement;
    std::memcpy(&headerElement, &header, sizeof headerElement);
    rects->Append(headerElement);
    rects->Append(Rect{0, 0, view.width, view.height});

    // The most elements a scan can need: every row full of one-pixel runs.
    const uint64_t most =
        kRegionHeaderElements + static_cast<uint64_t>(rows) * ((static_cast<uint64_t>(columns) + 1) / 2);
    size_t edges = 0;
    const uint8_t* row = view.bits;
    for (int32_t y = 0; columns > 0 && y < rows; ++y) {
        if (y > 0) row += view.stride;
        uint32_t carry = 0;
        for (int32_t x = 0; x < columns;) {
            const int32_t end = columns - x > kSegmentPixels ? x + kSegmentPixels : columns;
            // An edge per pixel at most, and the one that may close the row.
            if (!MakeRoom(rects, edges, static_cast<size_t>(end - x) + 1, y, rows, most)) return false;
            edges = scan(RunsOf(rects), edges, row, x, end, y, rule, &carry);
            x = end;
        }
        if (carry) edges = WriteEdge(RunsOf(rects), edges, columns, y);
        rects->SetCount(kRegionHeaderElements + edges / 2);
    }

    const uint32_t runs = static_cast<uint32_t>(rects->count() - kRegionHeaderElements);
    std::memcpy(reinterpret_cast<uint8_t*>(rects->data()) + offsetof(RegionHeader, nCount), &runs, sizeof runs);
    return true;
}

}  // namespace

bool ScanEngineAvailable(ScanEngine engine)
{
    switch (engine) {
    case ScanEngine::Plain: return true;
#if ORVANE_SCAN_SIMD
    case ScanEngine::Sse2: {
        static const bool available = CpuHasSse2();
        return available;
    }
    case ScanEngine::Avx2: {
        static const bool available = CpuHasAvx2();
        return available;
    }
#endif
    default: return false;
    }
}

ScanEngine FastestScanEngine()
{
    if (ScanEngineAvailable(ScanEngine::Avx2)) return ScanEngine::Avx2;
    if (ScanEngineAvailable(ScanEngine::Sse2)) return ScanEngine::Sse2;
    return ScanEngine::Plain;
}

bool ScanRegionRunsWith(ScanEngine engine, RectArray* rects, const PixelView& view, VisibilityRule rule)
{
    if (!ScanEngineAvailable(engine)) return false;
    return Scan(SegmentScanOf(engine), rects, view, rule);
}

bool ScanRegionRuns(RectArray* rects, const PixelView& view, VisibilityRule rule)
{
    return Scan(SegmentScanOf(FastestScanEngine()), rects, view, rule);
}

}  // namespace orvane
