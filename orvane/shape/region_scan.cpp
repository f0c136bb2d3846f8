#include "orvane/shape/region_scan.h"

#include <cstddef>
#include <cstring>

namespace orvane {
namespace {

// One masked compare; the rule sits in registers for the whole call.
inline bool Visible(const uint8_t* row, int32_t x, VisibilityRule rule)
{
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * static_cast<intptr_t>(x), sizeof pixel);
    return (pixel & rule.mask) != rule.hidden;
}

// Appends the runs of one row, left to right.
bool ScanRow(RectArray* rects, const uint8_t* row, int32_t width, int32_t y, VisibilityRule rule)
{
    int32_t x = 0;
    for (;;) {
        while (x < width && !Visible(row, x, rule)) ++x;
        if (x == width) return true;
        const int32_t left = x;
        while (x < width && Visible(row, x, rule)) ++x;
        if (!rects->Append(Rect{left, y, x, y + 1})) return false;
    }
}

}  // namespace

bool ScanRegionRuns(RectArray* rects, const PixelView& view, VisibilityRule rule)
{
    const int32_t rows = view.height > 0 ? view.height : 0;
    const int32_t columns = view.width > 0 ? view.width : 0;
    if (rows > 0 && columns > 0 && !view.bits) return false;

    // Room for the header and two runs per row: the common shapes never
    // move the array.
    const uint64_t capacity = 2 * static_cast<uint64_t>(rows) + kRegionHeaderElements;
    if (capacity > RectArray::kMaxElements) return false;
    if (!rects->Create(static_cast<size_t>(capacity))) return false;

    // The two header elements fit the capacity: these appends cannot fail.
    const RegionHeader header = {32, 1, 0, 0};
    Rect headerElement;
    std::memcpy(&headerElement, &header, sizeof headerElement);
    rects->Append(headerElement);
    rects->Append(Rect{0, 0, view.width, view.height});

    const uint8_t* row = view.bits;
    for (int32_t y = 0; columns > 0 && y < rows; ++y) {
        if (y > 0) row += view.stride;
        if (!ScanRow(rects, row, columns, y, rule)) return false;
    }

    // Taken again: the appends may have moved the array.
    const uint32_t runs = static_cast<uint32_t>(rects->count() - kRegionHeaderElements);
    std::memcpy(reinterpret_cast<uint8_t*>(rects->data()) + offsetof(RegionHeader, nCount), &runs, sizeof runs);
    return true;
}

}  // namespace orvane
