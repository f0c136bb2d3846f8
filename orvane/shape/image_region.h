// SPDX-License-Identifier: MIT
// Window regions from the visible pixels of a 32-bit image: one rectangle,
// one pixel high, per horizontal run, handed to ExtCreateRegion in one call.
// The run scan itself is platform-free (region_scan.h); this is the system half.
#pragma once

#include <windows.h>

#include "orvane/image/pixel_view.h"
#include "orvane/shape/rect_array.h"

namespace orvane {

// A region of the pixels whose alpha byte is not 0, in image coordinates
// (origin at the top-left pixel). Accepts Argb32Premultiplied views only.
// True when a region was made; the caller owns it.
// *out is written exactly when ExtCreateRegion was called: with its result,
// null included. On every other failure (null argument, refused format,
// a size that does not fit, no memory) *out is left alone.
bool CreateAlphaRegion(HRGN* out, const PixelView* view);

// As CreateAlphaRegion, keeping the pixels whose blue, green and red bytes
// differ from `key` (0x00BBGGRR; its top byte and the pixels' alpha byte
// play no part). Accepts Argb32Premultiplied and Rgb32 views.
bool CreateColorKeyRegion(HRGN* out, const PixelView* view, COLORREF key);

// The two halves of the builders above, for a caller that keeps a shape and
// makes a new region only when the shape changes: the run list (the RGNDATA
// block ExtCreateRegion takes, bounds included), with the same arguments and
// refusals, and the region of such a list.
bool ScanAlphaShape(RectArray* runs, const PixelView* view);
bool ScanColorKeyShape(RectArray* runs, const PixelView* view, COLORREF key);
HRGN CreateShapeRegion(const RectArray& runs);

// Whether two run lists describe the same shape of the same size.
bool SameShape(const RectArray& a, const RectArray& b);

}  // namespace orvane
