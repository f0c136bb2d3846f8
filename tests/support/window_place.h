// SPDX-License-Identifier: MIT
// Windows kept where they were made, against a window manager that loses
// their place. Under openbox (Wine's managed windows on) Wine now and then
// reports a window a few milliseconds after it was shown at (0, 0) while the
// X server shows it where it was made, and keeps reporting it there; and a
// late report of a move can give a window back the size it had before a
// change made right after that move. A test that reads the screen around the
// window, or a renderer that reads what lies over it, then looks at the
// wrong place.
//
//   const WindowPlace place = PlaceOf(window);   where Windows has it now
//   ShowWindow(window, ...);
//   ASSERT_TRUE(KeepInPlace({place, {pattern, kPatternRect}}));
//
// Without a window manager every window stays where it is, and KeepInPlace
// only waits out the settling time.
#pragma once

#include <windows.h>

#include <vector>

namespace orvane_test {

struct WindowPlace {
    HWND window;
    RECT rect;  // window rectangle, screen coordinates
};

// Where Windows reports `window` now (GetWindowRect).
WindowPlace PlaceOf(HWND window);

// Pumps this thread's messages until Windows has reported every window at
// its rectangle for `settleMs` in a row, putting back (size and place, not
// the order or activation) any it reports otherwise meanwhile. True once
// they have settled, false when that has not happened within `boundMs`. The
// windows may belong to other threads.
bool KeepInPlace(const std::vector<WindowPlace>& places, DWORD settleMs = 100, DWORD boundMs = 3000);

}  // namespace orvane_test
