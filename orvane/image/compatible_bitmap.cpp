// SPDX-License-Identifier: MIT
#include "orvane/image/compatible_bitmap.h"

#include "orvane/image/gdi_holders.h"

namespace orvane {

CompatibleBitmap::~CompatibleBitmap()
{
    // Calls the non-virtual helper, since a virtual call here would no longer reach a derived
    // class's override.
    ReleaseBitmap();
}

void CompatibleBitmap::Create(HDC reference, int newWidth, int newHeight)
{
    // Destroy is virtual, so a derived class's override also runs when the bitmap is replaced.
    if (bitmap) Destroy();
    const int w = newWidth < 0 ? 0 : newWidth;
    const int h = newHeight < 0 ? 0 : newHeight;
    ScopedMemoryDC memory(reference);
    if (!memory.get()) return;
    const HBITMAP made = CreateCompatibleBitmap(reference, w, h);
    if (!made) return;  // the DC goes with `memory`
    width = w;
    height = h;
    bitmap = made;
    dc = memory.Detach();
    previousObject = SelectObject(dc, bitmap);
}

void CompatibleBitmap::Destroy()
{
    ReleaseBitmap();
}

void CompatibleBitmap::ReleaseBitmap()
{
    if (!bitmap) return;
    // GDI won't delete a bitmap that is still selected into a DC, so the old object goes back
    // first.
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
