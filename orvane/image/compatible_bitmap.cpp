#include "orvane/image/compatible_bitmap.h"

namespace orvane {

CompatibleBitmap::~CompatibleBitmap()
{
    ReleaseBitmap();
}

void CompatibleBitmap::Create(HDC reference, int newWidth, int newHeight)
{
    if (bitmap) Destroy();
    width = newWidth < 0 ? 0 : newWidth;
    height = newHeight < 0 ? 0 : newHeight;
    dc = CreateCompatibleDC(reference);
    bitmap = CreateCompatibleBitmap(reference, width, height);
    previousObject = SelectObject(dc, bitmap);
}

void CompatibleBitmap::Destroy()
{
    ReleaseBitmap();
}

void CompatibleBitmap::ReleaseBitmap()
{
    if (!bitmap) return;
    SelectObject(dc, previousObject);
    DeleteObject(bitmap);
    DeleteDC(dc);
    bitmap = nullptr;
    dc = nullptr;
    previousObject = nullptr;
    width = 0;
    height = 0;
}

}  // namespace orvane
