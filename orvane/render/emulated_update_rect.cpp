// SPDX-License-Identifier: MIT
// EmulatedRenderer::UpdateRect: one changed rectangle of the image shown. Its
// picture is composed and copied alone; its rows are scanned again, and the
// window's region is touched only when their runs differ from the shape's.
#include "orvane/render/emulated_renderer.h"

#include <algorithm>
#include <cstring>

#include "orvane/image/gdi_holders.h"
#include "orvane/shape/image_region.h"
#include "orvane/shape/region_scan.h"

namespace orvane {
namespace {

// The runs of `runs` (a block of the run scan) whose row lies in top..bottom - 1.
void RowRange(const RectArray& runs, int32_t top, int32_t bottom, const Rect** first, const Rect** last)
{
    const Rect* begin = runs.data() + kRegionHeaderElements;
    const Rect* end = runs.data() + runs.count();
    const auto byRow = [](const Rect& run, int32_t row) { return run.top < row; };
    *first = std::lower_bound(begin, end, top, byRow);
    *last = std::lower_bound(*first, end, bottom, byRow);
}

bool SameRuns(const Rect* first, const Rect* last, const RectArray& rows)
{
    const size_t count = rows.count() - kRegionHeaderElements;
    return static_cast<size_t>(last - first) == count &&
           std::memcmp(first, rows.data() + kRegionHeaderElements, count * sizeof(Rect)) == 0;
}

}  // namespace

bool EmulatedRenderer::UpdateRect(const Rect& rect)
{
    UpdateShapeRows(rect);
    if (!IsWindowVisible(window)) return true;  // shown whole when it shows again

    RECT w = {0, 0, 0, 0};
    GetWindowRect(window, &w);
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    const int dx = client.x - w.left, dy = client.y - w.top;
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN);
    if (!dc) {
        // The system's own painting does it instead.
        const RECT area = {rect.left - dx, rect.top - dy, rect.right - dx, rect.bottom - dy};
        InvalidateRect(window, &area, FALSE);
        return true;
    }
    // Logical (0, 0) at the window rectangle's corner, where the image's
    // first pixel belongs, as in WM_PAINT; a cache DC forgets it on release.
    SetViewportOrgEx(dc, -dx, -dy, nullptr);
    compositor.Draw(dc, background, spare, rect);
    ReleaseDC(window, dc);
    return true;
}

void EmulatedRenderer::UpdateShapeRows(const Rect& rect)
{
    if (shape_ == kShapeNone) return;
    if (shape_ == kShapeUnknown) {
        // No run list matches the region: the whole shape, as SetImage makes it.
        ApplyShape(shapePerPixel_, shapeKey_, shapeKeyed_);
        return;
    }
    PixelView rows = compositor.view;
    rows.bits += static_cast<ptrdiff_t>(rect.top) * rows.stride;
    rows.height = rect.bottom - rect.top;
    const bool scanned = shapePerPixel_ ? ScanAlphaShape(&rowRuns_, &rows)
                                        : ScanColorKeyShape(&rowRuns_, &rows, shapeKey_);
    if (!scanned) return;  // no memory: the window keeps its region
    // The rows' runs in image coordinates, as the whole scan gives them.
    Rect* runs = rowRuns_.data();
    for (size_t i = kRegionHeaderElements; i < rowRuns_.count(); ++i) {
        runs[i].top += rect.top;
        runs[i].bottom += rect.top;
    }

    const int shown = shape_ == kShapeRuns0 ? 0 : 1;
    const RectArray& current = shapeRuns_[shown];
    const Rect* first = nullptr;
    const Rect* last = nullptr;
    RowRange(current, rect.top, rect.bottom, &first, &last);
    if (SameRuns(first, last, rowRuns_)) return;

    // The whole shape's run list with these rows replaced: what a scan of the
    // whole image gives, so that the next SetImage compares like with like.
    const int next = 1 - shown;
    RectArray& spliced = shapeRuns_[next];
    const size_t before = static_cast<size_t>(first - current.data());
    const size_t after = static_cast<size_t>(current.data() + current.count() - last);
    const size_t added = rowRuns_.count() - kRegionHeaderElements;
    if (!spliced.Reserve(before + added + after)) return;  // the region stays as it was
    Rect* out = spliced.data();
    std::memcpy(out, current.data(), before * sizeof(Rect));
    std::memcpy(out + before, runs + kRegionHeaderElements, added * sizeof(Rect));
    std::memcpy(out + before + added, last, after * sizeof(Rect));
    spliced.SetCount(before + added + after);
    reinterpret_cast<RegionHeader*>(out)->nCount =
        static_cast<uint32_t>(spliced.count() - kRegionHeaderElements);

    // The rows' block as a region of their own, bounds and all.
    runs[1] = Rect{0, rect.top, compositor.view.width, rect.bottom};
    ReplaceRegionRows(next, rowRuns_, rect.top, rect.bottom);
}

void EmulatedRenderer::ReplaceRegionRows(int next, const RectArray& rows, int32_t top, int32_t bottom)
{
    ScopedRegion region(CreateRectRgn(0, 0, 0, 0));
    ScopedRegion band(CreateRectRgn(0, top, compositor.view.width, bottom));
    ScopedRegion added(CreateShapeRegion(rows));
    // The region the window has, its rows in the rectangle taken out and the
    // new runs put in; a region the system will not copy out is made whole.
    const bool combined = region.get() && band.get() && added.get() &&
                          GetWindowRgn(window, region.get()) != ERROR &&
                          CombineRgn(region.get(), region.get(), band.get(), RGN_DIFF) != ERROR &&
                          CombineRgn(region.get(), region.get(), added.get(), RGN_OR) != ERROR;
    if (!combined) region.Reset(CreateShapeRegion(shapeRuns_[next]));
    // Not redrawn: UpdateRect paints the rows' changed pixels itself, and
    // what the shape no longer covers is uncovered for the windows beneath.
    if (region.get() && SetWindowRgn(window, region.get(), FALSE)) {
        region.Detach();
        shape_ = next == 0 ? kShapeRuns0 : kShapeRuns1;
    } else {
        shape_ = kShapeUnknown;
    }
}

}  // namespace orvane
