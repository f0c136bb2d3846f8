// SPDX-License-Identifier: MIT
#include "tests/support/window_place.h"

#include "tests/support/message_pump.h"
#include "tests/support/test_window.h"

namespace orvane_test {

namespace {

void MoveTo(HWND window, const RECT& r)
{
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The rectangle at the same size in the primary screen's bottom-right corner.
RECT InTheCorner(const RECT& r)
{
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int right = GetSystemMetrics(SM_CXSCREEN), bottom = GetSystemMetrics(SM_CYSCREEN);
    return {right - width, bottom - height, right, bottom};
}

}  // namespace

WindowPlace PlaceOf(HWND window) { return {window, WindowRect(window)}; }

bool KeepInPlace(const std::vector<WindowPlace>& places, DWORD settleMs, DWORD boundMs)
{
    const DWORD start = GetTickCount();
    DWORD placedSince = start;
    for (;;) {
        // Only resized where it stands when just the size differs. A window
        // reported elsewhere is moved into a corner and back rather than just
        // back: where the X server still shows it at its place, a window that
        // reads the screen behind its new place (the emulated renderer)
        // would read itself there. In the corner meanwhile, the windows
        // beneath paint what it uncovered.
        std::vector<const WindowPlace*> lost;
        bool resized = false;
        for (const WindowPlace& place : places) {
            const RECT now = WindowRect(place.window);
            if (EqualRect(&now, &place.rect)) continue;
            if (now.left == place.rect.left && now.top == place.rect.top) {
                MoveTo(place.window, place.rect);
                resized = true;
                continue;
            }
            lost.push_back(&place);
            MoveTo(place.window, InTheCorner(place.rect));
        }
        if (!lost.empty()) {
            PumpMessages(100);
            for (const WindowPlace* place : lost) MoveTo(place->window, place->rect);
        }
        const DWORD now = GetTickCount();
        const bool placed = lost.empty() && !resized;
        if (!placed) placedSince = now;
        if (placed && now - placedSince >= settleMs) return true;
        if (now - start >= boundMs) return false;
        PumpMessages(5);
    }
}

}  // namespace orvane_test
