// What lies behind a test window on the screen: windows of another thread of
// the test, as another program's windows would be, painted with a known
// picture in screen coordinates so a test can compute every pixel it reads
// back. Their thread repaints them when they are uncovered.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

namespace orvane_test {

// The pattern at screen (x, y) in the given phase, 0x00RRGGBB: every channel
// varies, neighbours differ, and each phase differs from the others everywhere.
uint32_t PatternPixel(int x, int y, int phase);

// Soft bands of colour at screen (x, y), 0x00RRGGBB: a calmer picture to
// look at in screenshots.
uint32_t GradientPixel(int x, int y);

// Waits, up to `milliseconds`, until every screen pixel of `rect` equals
// expected(x, y); true when it does. Under Wine what a departing window
// uncovers comes back only once the thread that owns the windows beneath has
// handled the X exposure (or the compositor has caught up), with no painting
// pending that anyone could force meanwhile.
bool WaitUntilScreenShows(const RECT& rect, const std::function<uint32_t(int x, int y)>& expected,
                          DWORD milliseconds = 1000);

class BackdropThread {
public:
    // Starts the thread; its windows appear with Add*.
    BackdropThread();
    // Destroys the windows and ends the thread.
    ~BackdropThread();
    BackdropThread(const BackdropThread&) = delete;
    BackdropThread& operator=(const BackdropThread&) = delete;

    // A borderless window over `rect` (screen), shown on top without being
    // activated, showing PatternPixel of `phase`, one colour (0x00RRGGBB), or
    // GradientPixel.
    HWND AddPattern(const RECT& rect, int phase);
    HWND AddSolid(const RECT& rect, uint32_t colour);
    HWND AddGradient(const RECT& rect);  // shows GradientPixel

    // Gives a pattern window a new phase: painted before this returns when
    // `paintNow`, else only invalidated (pending until someone makes it paint).
    void SetPhase(HWND window, int phase, bool paintNow);

    // Held, the thread handles only messages sent to it: its windows paint
    // only when another thread makes them (RedrawWindow, UpdateWindow).
    void Hold(bool held);

    // Calls of the thread's window procedure with WM_PAINT so far.
    long paintCount() const;

private:
    static DWORD WINAPI Main(void* self);
    static LRESULT CALLBACK ControlProc(HWND, UINT, WPARAM, LPARAM);
    HWND Add(const RECT& rect, int phase, uint32_t colour, int picture);

    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    HWND control_ = nullptr;
    bool held_ = false;  // written and read on the backdrop thread only
    bool quit_ = false;  // likewise
    volatile LONG paints_ = 0;
};

}  // namespace orvane_test
