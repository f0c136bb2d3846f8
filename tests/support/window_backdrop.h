// Backdrop: a window of one solid colour that belongs to a thread of its own,
// as another program's window would, so that it repaints whatever a test
// window uncovers while the test's own thread is busy.
#pragma once

#include <windows.h>

namespace orvane_test {

class Backdrop {
public:
    // A popup at `rect` (screen coordinates) painted `colour`, shown on top.
    Backdrop(const RECT& rect, COLORREF colour);
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    HWND hwnd() const { return hwnd_; }

private:
    static DWORD WINAPI Run(void* self);

    RECT rect_;
    COLORREF colour_;
    HWND hwnd_ = nullptr;
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
};

}  // namespace orvane_test
