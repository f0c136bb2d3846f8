#include "orvane/shape/image_region.h"

#include "orvane/shape/region_scan.h"

#include <cstddef>

namespace orvane {
namespace {

static_assert(sizeof(RGNDATAHEADER) == sizeof(RegionHeader) + sizeof(Rect), "header and bounds elements");
static_assert(offsetof(RGNDATAHEADER, nCount) == offsetof(RegionHeader, nCount), "nCount in place");
static_assert(offsetof(RGNDATAHEADER, rcBound) == sizeof(Rect), "bounds in element 1");
static_assert(sizeof(RECT) == sizeof(Rect), "run rectangles as RECT");

// Scans, then makes the region in one system call; the block is released
// on every path by the array's destructor.
bool CreateRunRegion(HRGN* out, const PixelView& view, VisibilityRule rule)
{
    // GDI may still be drawing into the image; the scan reads its pixels directly.
    GdiFlush();
    RectArray rects;
    if (!ScanRegionRuns(&rects, view, rule)) return false;
    const HRGN region =
        ExtCreateRegion(nullptr, RegionBlockSize(rects), reinterpret_cast<const RGNDATA*>(rects.data()));
    *out = region;
    return region != nullptr;
}

}  // namespace

bool CreateAlphaRegion(HRGN* out, const PixelView* view)
{
    if (!out || !view || view->format != Argb32Premultiplied) return false;
    return CreateRunRegion(out, *view, AlphaVisibility());
}

bool CreateColorKeyRegion(HRGN* out, const PixelView* view, COLORREF key)
{
    if (!out || !view) return false;
    if (view->format != Argb32Premultiplied && view->format != Rgb32) return false;
    return CreateRunRegion(out, *view, ColorKeyVisibility(key));
}

}  // namespace orvane
