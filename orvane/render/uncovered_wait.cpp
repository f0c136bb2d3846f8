// SPDX-License-Identifier: MIT
#include "orvane/render/uncovered_wait.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "orvane/render/screen_read.h"

namespace orvane {
namespace {

// Whether `a` holds the colours of `b` over `part` (a's coordinates), b's
// pixel (bx + x, by + y) against a's (x, y). Two pixels a step; the byte
// above the colours is not compared.
bool SameColoursIn(const LayeredImage& a, const Rect& part, const LayeredImage& b, int bx, int by)
{
    if (!a.bits || !b.bits || part.left < 0 || part.top < 0 || part.right > a.width || part.bottom > a.height ||
        bx + part.left < 0 || by + part.top < 0 || bx + part.right > b.width || by + part.bottom > b.height)
        return false;
    const uint64_t colours = 0x00FFFFFF00FFFFFFull;
    const int width = part.right - part.left;
    if (width <= 0) return true;
    const int pairs = width / 2;
    for (int y = part.top; y < part.bottom; ++y) {
        const uint8_t* rowA = a.bits + static_cast<size_t>(a.stride) * y + 4 * static_cast<size_t>(part.left);
        const uint8_t* rowB =
            b.bits + static_cast<size_t>(b.stride) * (by + y) + 4 * static_cast<size_t>(bx + part.left);
        // Both read from the screen, the rows are usually equal byte for byte.
        if (std::memcmp(rowA, rowB, 4 * static_cast<size_t>(width)) == 0) continue;
        uint64_t differ = 0;
        for (int i = 0; i < pairs; ++i) {
            uint64_t pairA, pairB;
            std::memcpy(&pairA, rowA + 8 * i, 8);
            std::memcpy(&pairB, rowB + 8 * i, 8);
            differ |= pairA ^ pairB;
        }
        if (width & 1) {
            uint32_t pixelA, pixelB;
            std::memcpy(&pixelA, rowA + 8 * pairs, 4);
            std::memcpy(&pixelB, rowB + 8 * pairs, 4);
            differ |= pixelA ^ pixelB;
        }
        if (differ & colours) return false;
    }
    return true;
}

// Whether `a` holds the colours of `b` from (bx, by) on, over a's size.
bool SameColours(const LayeredImage& a, const LayeredImage& b, int bx, int by)
{
    return SameColoursIn(a, Rect{0, 0, a.width, a.height}, b, bx, by);
}

// Whether `look` shows what the window showed wherever it showed it.
bool StillShown(const LayeredImage& look, const Showing& shown)
{
    if (!shown.shape) return SameColours(look, *shown.picture, shown.left, shown.top);
    if (shown.shapeCount == 0) return false;  // nothing of it showed
    const Rect all = {0, 0, look.width, look.height};
    for (size_t i = 0; i < shown.shapeCount; ++i) {
        const Rect& r = shown.shape[i];
        const Rect part = Intersect(Rect{r.left - shown.left, r.top - shown.top, r.right - shown.left,
                                         r.bottom - shown.top},
                                    all);
        if (part.left >= part.right || part.top >= part.bottom) continue;
        if (!SameColoursIn(look, part, *shown.picture, shown.left, shown.top)) return false;
    }
    return true;
}

}  // namespace

bool UncoveredWait::ShowsWindow(const Rect& area, const Rect& client, const LayeredImage& own)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // A wait that returns at once hands what the thread drew to the
        // screen.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
        CopyScreen(area, now_);
        if (!now_.bits) return false;
        if (SameColoursIn(now_, client, own, 0, 0)) return true;
        if (GetTickCount() - start >= kOnScreenLimitMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
}

bool UncoveredWait::SameAsLastLook(const LayeredImage& picture) const
{
    return SameColours(now_, picture, 0, 0);
}

bool UncoveredWait::Shows(const Rect& area, const LayeredImage& picture)
{
    CopyScreen(area, now_);
    return SameColours(now_, picture, 0, 0);
}

UncoveredWait::Outcome UncoveredWait::Wait(const Rect& area, const Showing& shown, bool endUnchanged,
                                           const LayeredImage* held, int heldLeft, int heldTop, WindowStack* given)
{
    const DWORD start = GetTickCount();
    DWORD steadySince = start;
    std::optional<WindowStack> own;
    if (!given) own.emplace();
    WindowStack& stack = given ? *given : *own;
    for (bool first = true;; first = false) {
        stack.RepaintRect(area);
        now_.Swap(before_);
        CopyScreen(area, now_);
        if (!now_.bits) return kTimedOut;
        const DWORD at = GetTickCount();
        if (held && SameColours(now_, *held, heldLeft, heldTop) && !StillShown(now_, shown)) return kAsHeld;
        const bool steady = !first && SameColours(now_, before_, 0, 0);
        if (!steady) steadySince = at;
        if (steady && !StillShown(now_, shown)) return kUncovered;
        if (steady && endUnchanged && at - steadySince >= kSteadyMs) return kUnchanged;
        if (at - start >= kUncoverWaitLimitMs) return kTimedOut;
        // Returns as soon as input arrives, else after the time given; the
        // events it takes in are handled, no message is dispatched.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        stack.Snapshot();
    }
}

}  // namespace orvane
