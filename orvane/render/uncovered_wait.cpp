// SPDX-License-Identifier: MIT
#include "orvane/render/uncovered_wait.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "orvane/render/screen_read.h"

namespace orvane {
namespace {

// Whether `a` holds the colours of `b` from (bx, by) on, over a's size.
// Two pixels a step; the byte above the colours is not compared.
bool SameColours(const LayeredImage& a, const LayeredImage& b, int bx, int by)
{
    if (!a.bits || !b.bits || bx < 0 || by < 0 || bx + a.width > b.width || by + a.height > b.height) return false;
    const uint64_t colours = 0x00FFFFFF00FFFFFFull;
    const int pairs = a.width / 2;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* rowA = a.bits + static_cast<size_t>(a.stride) * y;
        const uint8_t* rowB = b.bits + static_cast<size_t>(b.stride) * (by + y) + 4 * static_cast<size_t>(bx);
        // Both read from the screen, the rows are usually equal byte for byte.
        if (std::memcmp(rowA, rowB, 4 * static_cast<size_t>(a.width)) == 0) continue;
        uint64_t differ = 0;
        for (int i = 0; i < pairs; ++i) {
            uint64_t pairA, pairB;
            std::memcpy(&pairA, rowA + 8 * i, 8);
            std::memcpy(&pairB, rowB + 8 * i, 8);
            differ |= pairA ^ pairB;
        }
        if (a.width & 1) {
            uint32_t pixelA, pixelB;
            std::memcpy(&pixelA, rowA + 8 * pairs, 4);
            std::memcpy(&pixelB, rowB + 8 * pairs, 4);
            differ |= pixelA ^ pixelB;
        }
        if (differ & colours) return false;
    }
    return true;
}

}  // namespace

bool UncoveredWait::Shows(const Rect& area, const LayeredImage& picture)
{
    CopyScreen(area, now_);
    return SameColours(now_, picture, 0, 0);
}

UncoveredWait::Outcome UncoveredWait::Wait(const Rect& area, const LayeredImage& picture, int pictureLeft,
                                           int pictureTop, bool endUnchanged, const LayeredImage* held, int heldLeft,
                                           int heldTop, WindowStack* given)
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
        if (held && SameColours(now_, *held, heldLeft, heldTop) &&
            !SameColours(now_, picture, pictureLeft, pictureTop))
            return kAsHeld;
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
