// SPDX-License-Identifier: MIT
// Waiting on the window system by pumping this thread's messages, as an
// application's loop would, rather than sleeping.
#pragma once

#include <windows.h>

namespace orvane_test {

// Dispatches this thread's messages for about `milliseconds`.
void PumpMessages(DWORD milliseconds);

// Pumps until `window` has no painting pending (its own thread does the
// painting for a window of another thread). False after about two seconds.
bool WaitUntilPainted(HWND window);

// Makes `window` the foreground window; false if the system does not report
// it so within about two seconds.
bool MakeForeground(HWND window);

}  // namespace orvane_test
