// SPDX-License-Identifier: MIT
// WindowsAbove: the window's place among the windows that overlap it, as
// the visible top-level windows above it whose rectangles meet its own,
// nearest first. What shows behind a window changes with its place in the
// z-order only when this list does: a reordering that leaves it alone (an
// activation of a window already on top, a raise above windows elsewhere on
// the screen) changes nothing behind the window.
#pragma once

#include <windows.h>

namespace orvane {

struct WindowsAbove {
    static constexpr int kCapacity = 64;

    HWND windows[kCapacity];
    int count = 0;
    // False when more windows were above than the list holds, or the walk
    // was cut short: such a list equals no other.
    bool complete = true;
};

// The list for `window` and its rectangle `rect` (screen coordinates).
void ListWindowsAbove(WindowsAbove* out, HWND window, const RECT& rect);

bool operator==(const WindowsAbove& a, const WindowsAbove& b);
inline bool operator!=(const WindowsAbove& a, const WindowsAbove& b) { return !(a == b); }

}  // namespace orvane
