// SPDX-License-Identifier: MIT
#include "orvane/render/window_order.h"

namespace orvane {
namespace {

// A cycle in a changing window list must not hold the walk forever.
constexpr int kMaxSteps = 4096;

// Right and bottom edges are exclusive, so windows that only touch do not meet: one ending at x =
// 100 and one starting at 100 fail the strict test.
bool Meet(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void ListWindowsAbove(WindowsAbove* out, HWND window, const RECT& rect)
{
    out->count = 0;
    out->complete = true;
    int steps = 0;
    for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (++steps > kMaxSteps) {
            out->complete = false;
            return;
        }
        if (!IsWindowVisible(above)) continue;
        RECT r;
        if (!GetWindowRect(above, &r) || !Meet(r, rect)) continue;
        // Tested only once a further overlapping window is found: exactly 64 leave the list
        // complete, a 65th marks it cut short.
        if (out->count == WindowsAbove::kCapacity) {
            out->complete = false;
            return;
        }
        out->windows[out->count++] = above;
    }
}

bool operator==(const WindowsAbove& a, const WindowsAbove& b)
{
    // An incomplete list is unequal even to itself, so comparing it reports a change.
    if (!a.complete || !b.complete || a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i)
        if (a.windows[i] != b.windows[i]) return false;
    return true;
}

}  // namespace orvane
