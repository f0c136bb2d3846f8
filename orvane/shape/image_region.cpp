// SPDX-License-Identifier: MIT
#include "orvane/shape/image_region.h"

#include "orvane/shape/region_scan.h"

#include <cstddef>
#include <cstring>

namespace orvane {
namespace {

static_assert(sizeof(RGNDATAHEADER) == sizeof(RegionHeader) + sizeof(Rect), "header and bounds elements");
static_assert(offsetof(RGNDATAHEADER, nCount) == offsetof(RegionHeader, nCount), "nCount in place");
static_assert(offsetof(RGNDATAHEADER, rcBound) == sizeof(Rect), "bounds in element 1");
static_assert(sizeof(RECT) == sizeof(Rect), "run rectangles as RECT");

bool ScanShape(RectArray* runs, const PixelView& view, VisibilityRule rule)
{
    // GDI may still be drawing into the image; the scan reads its pixels directly.
    GdiFlush();
    return ScanRegionRuns(runs, view, rule);
}

// Scans, then makes the region in one system call; the block is released
// on every path by the array's destructor.
bool CreateRunRegion(HRGN* out, const PixelView& view, VisibilityRule rule)
{
    RectArray rects;
    if (!ScanShape(&rects, view, rule)) return false;
    const HRGN region = CreateShapeRegion(rects);
    *out = region;
    return region != nullptr;
}

bool AcceptsColorKey(const PixelView* view)
{
    return view && (view->format == Argb32Premultiplied || view->format == Rgb32);
}

}  // namespace

bool CreateAlphaRegion(HRGN* out, const PixelView* view)
{
    if (!out || !view || view->format != Argb32Premultiplied) return false;
    return CreateRunRegion(out, *view, AlphaVisibility());
}

bool CreateColorKeyRegion(HRGN* out, const PixelView* view, COLORREF key)
{
    if (!out || !AcceptsColorKey(view)) return false;
    return CreateRunRegion(out, *view, ColorKeyVisibility(key));
}

bool ScanAlphaShape(RectArray* runs, const PixelView* view)
{
    if (!runs || !view || view->format != Argb32Premultiplied) return false;
    return ScanShape(runs, *view, AlphaVisibility());
}

bool ScanColorKeyShape(RectArray* runs, const PixelView* view, COLORREF key)
{
    if (!runs || !AcceptsColorKey(view)) return false;
    return ScanShape(runs, *view, ColorKeyVisibility(key));
}

HRGN CreateShapeRegion(const RectArray& runs)
{
    return ExtCreateRegion(nullptr, RegionBlockSize(runs), reinterpret_cast<const RGNDATA*>(runs.data()));
}

bool SameShape(const RectArray& a, const RectArray& b)
{
    // The header and the bounds are elements too: equal blocks, equal sizes.
    return a.count() == b.count() && a.data() && b.data() &&
           std::memcmp(a.data(), b.data(), a.count() * sizeof(Rect)) == 0;
}

}  // namespace orvane
