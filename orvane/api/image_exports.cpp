// SPDX-License-Identifier: MIT
// The image family of exports: thin wrappers over LayeredImage.
#include <new>

#include "orvane/api/export_result.h"
#include "orvane/api/orvane.h"
#include "orvane/image/layered_image.h"

using orvane::Failed;
using orvane::LayeredImage;

namespace {

// A handle is the object's address under an opaque type, so null stays null. Nothing is checked
// here; the getters test the result before using it.
LayeredImage* FromHandle(HTALVOBITMAP handle)
{
    return reinterpret_cast<LayeredImage*>(handle);
}

}  // namespace

extern "C" {

HTALVOBITMAP WINAPI OpenTalvoBitmap(int width, int height)
{
    // The nothrow form gives null instead of an exception, which must not cross the C interface.
    LayeredImage* image = new (std::nothrow) LayeredImage;
    if (!image) return Failed(ERROR_NOT_ENOUGH_MEMORY, HTALVOBITMAP{nullptr});
    // Whether this worked is read from info below. A failure still returns a non-null handle with
    // the last error set, and the caller has to close it.
    image->Create(nullptr, 32, width, height);
    auto* handle = reinterpret_cast<HTALVOBITMAP>(image);
    // A size too large to hold and memory that ran out both leave it empty.
    if (!image->info) return Failed(ERROR_NOT_ENOUGH_MEMORY, handle);
    return handle;
}

void WINAPI CloseTalvoBitmap(HTALVOBITMAP* variable)
{
    if (!variable) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // Deleting null does nothing, and the variable is cleared next, so closing twice through the
    // same variable is harmless. Other copies of the handle are left dangling.
    delete FromHandle(*variable);
    *variable = nullptr;
}

// Getters: a null image is an unusable argument; a property the image does
// not have (no bitmap, no pixels) is not found.

HBITMAP WINAPI GetLayeredImageBitmapHandle(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    if (!image) return Failed(ERROR_INVALID_PARAMETER, HBITMAP{nullptr});
    // Failed runs only when the bitmap is missing, so success leaves the last error as it was.
    return image->bitmap ? image->bitmap : Failed(ERROR_NOT_FOUND, HBITMAP{nullptr});
}

HDC WINAPI GetLayeredImageDeviceContextHandle(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    if (!image) return Failed(ERROR_INVALID_PARAMETER, HDC{nullptr});
    // The bitmap decides, not the DC: a DC with no bitmap to draw into is reported as not found.
    return image->bitmap ? image->dc : Failed(ERROR_NOT_FOUND, HDC{nullptr});
}

BITMAPINFO* WINAPI GetLayeredImageBitmapInfo(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    if (!image) return Failed(ERROR_INVALID_PARAMETER, static_cast<BITMAPINFO*>(nullptr));
    return image->info ? image->info : Failed(ERROR_NOT_FOUND, static_cast<BITMAPINFO*>(nullptr));
}

void* WINAPI GetLayeredImageBits(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    if (!image) return Failed(ERROR_INVALID_PARAMETER, static_cast<void*>(nullptr));
    return image->bits ? image->bits : Failed(ERROR_NOT_FOUND, static_cast<void*>(nullptr));
}

int WINAPI GetLayeredImageWidth(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    // An existing image may also have width 0, so only the last error, cleared beforehand, tells
    // the two apart.
    return image ? image->width : Failed(ERROR_INVALID_PARAMETER, 0);
}

int WINAPI GetLayeredImageHeight(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    return image ? image->height : Failed(ERROR_INVALID_PARAMETER, 0);
}

int WINAPI GetLayeredImageStride(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    return image ? image->stride : Failed(ERROR_INVALID_PARAMETER, 0);
}

void* WINAPI GetLayeredImageScanLine(HTALVOBITMAP handle, int row)
{
    const LayeredImage* image = FromHandle(handle);
    // Checked before indexing: with height 128, rows 0 to 127 pass, while -1 and 128 fail. Height
    // 0 refuses every row.
    if (!image || !image->scanLines || row < 0 || row >= image->height)
        return Failed(ERROR_INVALID_PARAMETER, static_cast<void*>(nullptr));
    return image->scanLines[row];
}

}  // extern "C"
