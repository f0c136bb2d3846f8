// SPDX-License-Identifier: MIT
#include "orvane/render/screen_read.h"

#include "orvane/image/gdi_holders.h"

namespace orvane {

// Blits the screen in horizontal bands; CopyScreen first readies an image of the area's size, then
// has ReadScreen fill it through its DC.
void ReadScreen(HDC target, int x, int y, HDC screen, const Rect& area)
{
    const int width = area.right - area.left;
    if (width <= 0 || area.bottom <= area.top) return;
    const int bandBytes = 256 * 1024;
    // At 4 bytes a pixel, width 1024 gives 262144 / 4096 = 64 rows a band; a row of 256 KB or more
    // still gets one, so the loop advances.
    const int rows = width * 4 < bandBytes ? bandBytes / (width * 4) : 1;
    for (int top = area.top; top < area.bottom; top += rows) {
        const int height = area.bottom - top < rows ? area.bottom - top : rows;
        BitBlt(target, x, y + (top - area.top), width, height, screen, area.left, top, SRCCOPY);
    }
}

void CopyScreen(const Rect& area, LayeredImage& into)
{
    if (area.right <= area.left || area.bottom <= area.top) {
        into.Destroy();
        return;
    }
    const ScopedWindowDC screenDC(GetDesktopWindow());
    const int width = area.right - area.left, height = area.bottom - area.top;
    // An image without a bitmap is remade even at the right size.
    if (!into.bitmap || into.width != width || into.height != height) into.Create(screenDC.get(), 32, width, height);
    if (!into.bitmap) {
        into.Destroy();
        return;
    }
    ReadScreen(into.dc, 0, 0, screenDC.get(), area);
    GdiFlush();  // the pixels are compared directly
}

}  // namespace orvane
