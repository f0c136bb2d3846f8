// SPDX-License-Identifier: MIT
// The screen as a test reads it, and the pictures a test puts there.
//
//   ReadScreen(rect)                 pixels of `rect` (screen), 0x00RRGGBB, row by row
//   WaitUntilScreenShows(rect, f)    until every pixel of `rect` equals f(x, y)
//   PatternPixel(x, y, phase)        the WindowThread pattern at screen (x, y)
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane_test {

// The screen pixels of `rect` (screen coordinates) as 0x00RRGGBB, row by row.
std::vector<uint32_t> ReadScreen(const RECT& rect);

// One screen pixel as 0x00RRGGBB.
uint32_t ReadScreenPixel(int x, int y);

// Waits, up to `milliseconds`, until every screen pixel of `rect` equals
// expected(x, y); true when it does. Under Wine what a departing window
// uncovers comes back only once the thread that owns the windows beneath has
// handled the X exposure (or the compositor has caught up), with no painting
// pending that anyone could force meanwhile.
bool WaitUntilScreenShows(const RECT& rect, const std::function<uint32_t(int x, int y)>& expected,
                          DWORD milliseconds = 1000);

// The pattern at screen (x, y) in the given phase, 0x00RRGGBB: every channel
// varies, neighbours differ, and each phase differs from the others everywhere.
uint32_t PatternPixel(int x, int y, int phase);

// Soft bands of colour at screen (x, y), 0x00RRGGBB: a calmer picture to
// look at in screenshots.
uint32_t GradientPixel(int x, int y);

}  // namespace orvane_test
