#include "orvane/render/uncovered_wait.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "orvane/image/gdi_holders.h"
#include "orvane/shape/window_stack.h"

namespace orvane {
namespace {

// Whether two copies of the same rectangle hold the same colours.
bool SameColours(const LayeredImage& a, const LayeredImage& b)
{
    if (!a.bits || !b.bits || a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* rowA = a.bits + static_cast<size_t>(a.stride) * y;
        const uint8_t* rowB = b.bits + static_cast<size_t>(b.stride) * y;
        for (int x = 0; x < a.width; ++x) {
            uint32_t pixelA, pixelB;
            std::memcpy(&pixelA, rowA + 4 * x, 4);
            std::memcpy(&pixelB, rowB + 4 * x, 4);
            if ((pixelA ^ pixelB) & 0x00FFFFFFu) return false;
        }
    }
    return true;
}

}  // namespace

void CopyScreen(const Rect& area, LayeredImage& into)
{
    into.Destroy();
    if (area.right <= area.left || area.bottom <= area.top) return;
    const ScopedWindowDC screenDC(GetDesktopWindow());
    into.Create(screenDC.get(), 32, area.right - area.left, area.bottom - area.top);
    if (!into.bitmap) {
        into.Destroy();
        return;
    }
    BitBlt(into.dc, 0, 0, into.width, into.height, screenDC.get(), area.left, area.top, SRCCOPY);
    GdiFlush();  // the pixels are compared directly
}

void WaitUntilUncovered(const Rect& area, const LayeredImage& shown)
{
    if (!shown.bits) return;
    const DWORD start = GetTickCount();
    LayeredImage now, before;
    for (;;) {
        WindowStack().RepaintRect(area);
        CopyScreen(area, now);
        if (!now.bits) return;
        if (!SameColours(now, shown) && SameColours(now, before)) return;
        if (GetTickCount() - start >= kUncoverWaitLimitMs) return;
        now.Swap(before);
        // Returns as soon as input arrives, else after the time given; the
        // events it takes in are handled, no message is dispatched.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

}  // namespace orvane
