// SPDX-License-Identifier: MIT
#include "orvane/render/uncovered_wait.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "orvane/image/gdi_holders.h"
#include "orvane/shape/window_stack.h"

namespace orvane {
namespace {

// Whether `a` holds the colours of `b` from (bx, by) on, over a's size.
bool SameColours(const LayeredImage& a, const LayeredImage& b, int bx, int by)
{
    if (!a.bits || !b.bits || bx < 0 || by < 0 || bx + a.width > b.width || by + a.height > b.height) return false;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* rowA = a.bits + static_cast<size_t>(a.stride) * y;
        const uint8_t* rowB = b.bits + static_cast<size_t>(b.stride) * (by + y) + 4 * static_cast<size_t>(bx);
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
    if (area.right <= area.left || area.bottom <= area.top) {
        into.Destroy();
        return;
    }
    const ScopedWindowDC screenDC(GetDesktopWindow());
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (!into.bitmap || into.width != width || into.height != height) into.Create(screenDC.get(), 32, width, height);
    if (!into.bitmap) {
        into.Destroy();
        return;
    }
    BitBlt(into.dc, 0, 0, into.width, into.height, screenDC.get(), area.left, area.top, SRCCOPY);
    GdiFlush();  // the pixels are compared directly
}

UncoveredWait::Outcome UncoveredWait::Wait(const Rect& area, const LayeredImage& picture, int pictureLeft,
                                           int pictureTop, bool endUnchanged)
{
    const DWORD start = GetTickCount();
    DWORD steadySince = start;
    WindowStack stack;
    for (bool first = true;; first = false) {
        stack.RepaintRect(area);
        now_.Swap(before_);
        CopyScreen(area, now_);
        if (!now_.bits) return kTimedOut;
        const DWORD at = GetTickCount();
        const bool steady = !first && SameColours(now_, before_, 0, 0);
        if (!steady) steadySince = at;
        if (steady && !SameColours(now_, picture, pictureLeft, pictureTop)) return kUncovered;
        if (steady && endUnchanged && at - steadySince >= kSteadyMs) return kUnchanged;
        if (at - start >= kUncoverWaitLimitMs) return kTimedOut;
        // Returns as soon as input arrives, else after the time given; the
        // events it takes in are handled, no message is dispatched.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        stack.Snapshot();
    }
}

}  // namespace orvane
