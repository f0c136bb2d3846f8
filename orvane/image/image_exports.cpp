// The image family of exports: thin wrappers over LayeredImage.
#include <new>

#include "orvane/api/orvane.h"
#include "orvane/image/layered_image.h"

using orvane::LayeredImage;

namespace {

// A handle is the object's address in another type, so null stays null and no other value is
// checked.
LayeredImage* FromHandle(HTALVOBITMAP handle)
{
    return reinterpret_cast<LayeredImage*>(handle);
}

}  // namespace

extern "C" {

HTALVOBITMAP WINAPI OpenTalvoBitmap(int width, int height)
{
    LayeredImage* image = new (std::nothrow) LayeredImage;
    if (!image) return nullptr;
    // Create returns nothing, so a non-null handle proves only that the object was allocated;
    // whether there are pixels shows in the getters, such as null bits.
    image->Create(nullptr, 32, width, height);
    return reinterpret_cast<HTALVOBITMAP>(image);
}

void WINAPI CloseTalvoBitmap(HTALVOBITMAP* variable)
{
    if (!variable) return;
    // Deleting null does nothing, so a variable already closed can be closed again; other copies
    // of the handle are left dangling.
    delete FromHandle(*variable);
    *variable = nullptr;
}

HBITMAP WINAPI GetLayeredImageBitmapHandle(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    // Still owned by the image, which deletes it when closed.
    return image ? image->bitmap : nullptr;
}

HDC WINAPI GetLayeredImageDeviceContextHandle(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    return image && image->bitmap ? image->dc : nullptr;
}

BITMAPINFO* WINAPI GetLayeredImageBitmapInfo(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    return image ? image->info : nullptr;
}

void* WINAPI GetLayeredImageBits(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    return image ? image->bits : nullptr;
}

int WINAPI GetLayeredImageWidth(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    return image ? image->width : 0;
}

int WINAPI GetLayeredImageHeight(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    return image ? image->height : 0;
}

int WINAPI GetLayeredImageStride(HTALVOBITMAP handle)
{
    const LayeredImage* image = FromHandle(handle);
    return image ? image->stride : 0;
}

void* WINAPI GetLayeredImageScanLine(HTALVOBITMAP handle, int row)
{
    const LayeredImage* image = FromHandle(handle);
    // With height 3, rows 0 to 2 pass, while -1 and 3 give null; so does any row when there is no
    // row table.
    if (!image || !image->scanLines || row < 0 || row >= image->height) return nullptr;
    return image->scanLines[row];
}

}  // extern "C"
