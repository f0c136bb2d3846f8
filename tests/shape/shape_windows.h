// Windows of the test's own for the window-stack tests: popups at given
// screen rectangles whose window procedure counts WM_PAINT, on this thread
// or on a thread of their own (as another program's window would be).
#pragma once

#include <windows.h>

#include <atomic>

namespace shape_test {

// What a test window's procedure saw.
struct PaintLog {
    std::atomic<long> paints{0};
};

// A window on the calling thread; destroyed with the object.
class TestWindow {
public:
    // `style` WS_POPUP | WS_VISIBLE unless given; `rect` is the window
    // rectangle in screen coordinates.
    explicit TestWindow(const RECT& rect, DWORD style = WS_POPUP | WS_VISIBLE);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return window_; }
    long paints() const { return log_.paints.load(); }

private:
    PaintLog log_;
    HWND window_;
};

// A window owned by a thread of its own that runs a message loop. While
// held, the thread handles sent messages only: painting the window is
// asked for stays pending until someone makes it paint synchronously.
class WindowThread {
public:
    explicit WindowThread(const RECT& rect);
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    HWND handle() const { return window_; }
    long paints() const { return log_.paints.load(); }

    // Both return once the thread runs in the new mode.
    void Hold() { SetMode(true); }
    void Resume() { SetMode(false); }

private:
    static DWORD WINAPI Main(void* self);
    void SetMode(bool hold);

    RECT rect_;
    PaintLog log_;
    HWND window_ = nullptr;
    std::atomic<bool> hold_{false};
    HANDLE answered_;     // the window exists; a mode change is in force
    HANDLE modeChanged_;  // hold_ has a new value
    HANDLE quit_;
    HANDLE thread_ = nullptr;
};

// Pumps this thread's messages until `window` has no painting pending
// (its own thread does the painting for a window of another thread).
// False after about two seconds.
bool WaitUntilPainted(HWND window);

// Makes `window` the foreground window; false if the system does not
// report it so within about two seconds.
bool MakeForeground(HWND window);

}  // namespace shape_test
