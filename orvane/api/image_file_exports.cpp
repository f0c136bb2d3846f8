// SPDX-License-Identifier: MIT
// Exports that open images from encoded pictures and prepare pixels for
// per-pixel alpha.
#include "orvane/api/export_result.h"
#include "orvane/api/orvane.h"
#include "orvane/blend/premultiply.h"
#include "orvane/image/image_file.h"
#include "orvane/image/layered_image.h"

using orvane::Failed;
using orvane::LayeredImage;

namespace {

HTALVOBITMAP Decoded(const orvane::EncodedImage& source)
{
    DWORD error = 0;
    LayeredImage* image = orvane::DecodeImage(source, &error);
    if (!image) return Failed(error, HTALVOBITMAP{nullptr});
    // Shown with per-pixel alpha, colour is premultiplied (PremultiplyPixel's
    // exact rounding).
    orvane::Premultiply({image->bits, image->stride, image->height, image->width});
    return reinterpret_cast<HTALVOBITMAP>(image);
}

// The image's 32-bit pixels, after GDI has finished drawing into them;
// false, last error set, for a null or 16-bit image. An empty image has
// no rows.
bool PixelsOf(HTALVOBITMAP handle, orvane::PixelRows* rows)
{
    const LayeredImage* image = reinterpret_cast<const LayeredImage*>(handle);
    if (!image || (image->bits && image->bitsPerPixel != 32)) return Failed(ERROR_INVALID_PARAMETER, false);
    GdiFlush();
    *rows = {image->bits, image->stride, image->height, image->width};
    return true;
}

}  // namespace

extern "C" {

HTALVOBITMAP WINAPI OpenTalvoBitmapFromFile(LPCWSTR path)
{
    if (!path) return Failed(ERROR_INVALID_PARAMETER, HTALVOBITMAP{nullptr});
    return Decoded({path, nullptr, 0});
}

HTALVOBITMAP WINAPI OpenTalvoBitmapFromMemory(const void* data, DWORD size)
{
    if (!data || size == 0) return Failed(ERROR_INVALID_PARAMETER, HTALVOBITMAP{nullptr});
    return Decoded({nullptr, static_cast<const uint8_t*>(data), size});
}

BOOL WINAPI PremultiplyLayeredImage(HTALVOBITMAP image)
{
    orvane::PixelRows rows;
    if (!PixelsOf(image, &rows)) return FALSE;
    orvane::Premultiply(rows);
    return TRUE;
}

BOOL WINAPI SetLayeredImageAlpha(HTALVOBITMAP image, const RECT* rect, BYTE alpha)
{
    orvane::PixelRows rows;
    if (!PixelsOf(image, &rows)) return FALSE;
    if (rect) {
        if (rect->right < rect->left || rect->bottom < rect->top) return Failed(ERROR_INVALID_PARAMETER, BOOL{FALSE});
        // Clipped to the image.
        const LONG left = rect->left > 0 ? rect->left : 0;
        const LONG top = rect->top > 0 ? rect->top : 0;
        const LONG right = rect->right < rows.columns ? rect->right : rows.columns;
        const LONG bottom = rect->bottom < rows.rows ? rect->bottom : rows.rows;
        if (right <= left || bottom <= top) return TRUE;
        rows.first += static_cast<ptrdiff_t>(top) * rows.stride + static_cast<ptrdiff_t>(left) * 4;
        rows.rows = bottom - top;
        rows.columns = right - left;
    }
    orvane::FillAlpha(rows, alpha);
    return TRUE;
}

}  // extern "C"
