// SPDX-License-Identifier: MIT
#include "tests/support/message_pump.h"

namespace orvane_test {

void PumpMessages(DWORD milliseconds)
{
    // The elapsed time is an unsigned difference from this start, so it stays right when
    // GetTickCount wraps to zero.
    const DWORD start = GetTickCount();
    // The queue is drained at least once, even for 0 milliseconds.
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(1);
    } while (GetTickCount() - start < milliseconds);
}

bool WaitUntilPainted(HWND window)
{
    for (int i = 0; i < 200; ++i) {
        PumpMessages(10);
        // Zero means an empty update region; FALSE keeps the query from erasing the background.
        if (!GetUpdateRect(window, nullptr, FALSE)) return true;
    }
    return false;
}

bool MakeForeground(HWND window)
{
    SetForegroundWindow(window);
    for (int i = 0; i < 200 && GetForegroundWindow() != window; ++i) PumpMessages(10);
    return GetForegroundWindow() == window;
}

}  // namespace orvane_test
