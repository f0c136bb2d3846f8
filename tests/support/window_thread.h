// SPDX-License-Identifier: MIT
// WindowThread: windows on a thread of their own, as another program's
// windows would be, for what lies behind or beside a test window. Each shows
// a known picture in screen coordinates (screen.h), so a test can compute
// every pixel it reads back; the thread repaints them when they are uncovered.
//
//   WindowThread others;                      starts the thread
//   HWND w = others.AddPattern(rect, 0);      shown on top, not activated, painted
//   others.Hold();                            from here on it paints only when
//   InvalidateRect(w, nullptr, FALSE);          another thread makes it
//   ... RedrawWindow / UpdateWindow from the test thread: painted before they return
//   others.Resume();
//   others.SetBusyAfterPaint(60);             paints as a busy program: answers at once,
//                                               its pixels reach the screen 60 ms later
//   others.paints()                           WM_PAINT handled by its windows so far
//   others.Stall(); ... others.Unstall();     a hung program: between the two the
//                                               thread answers nothing at all
//
// Every call returns once the thread has done it (Hold and Resume: once it
// runs in the new mode). The windows and the thread end with the object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <thread>

namespace orvane_test {

class WindowThread {
public:
    WindowThread();
    ~WindowThread();

    // A borderless window over `rect` (screen) showing PatternPixel of
    // `phase`, one colour (0x00RRGGBB), or GradientPixel. Null on failure.
    HWND AddPattern(const RECT& rect, int phase);
    HWND AddSolid(const RECT& rect, uint32_t colour);
    HWND AddGradient(const RECT& rect);

    // Gives a pattern window a new phase: painted before this returns when
    // `paintNow`, else only invalidated (pending until someone makes it paint).
    void SetPhase(HWND window, int phase, bool paintNow);

    // Held, the thread handles only messages sent to it, so its windows paint
    // only when another thread makes them (RedrawWindow, UpdateWindow).
    void Hold();
    void Resume();

    // From now on each paint is answered at once and followed by
    // `milliseconds` of work before the thread looks at its queue again, as
    // in a program with work to do: Wine hands the new pixels to the X
    // server only then. 0 (the start): the thread looks at once, so that
    // whoever waited for a paint reads what it drew.
    void SetBusyAfterPaint(DWORD milliseconds);

    long paints() const;

    // From Stall's return until Unstall the thread takes in nothing, not
    // even messages sent to it, as a program that hangs. The destructor
    // ends a stall first.
    void Stall();
    void Unstall();

private:
    void Main(HANDLE ready);
    static LRESULT CALLBACK ControlProc(HWND, UINT, WPARAM, LPARAM);
    HWND Add(const RECT& rect, int phase, uint32_t colour, int picture);

    std::thread thread_;
    HWND control_ = nullptr;
    bool held_ = false;          // written and read on the window thread only
    bool quit_ = false;          // likewise
    DWORD busyAfterPaint_ = 0;   // likewise
    volatile LONG paints_ = 0;
    HANDLE stalled_ = nullptr;  // set by the thread once it stalls
    HANDLE unstall_ = nullptr;  // set to end the stall
};

}  // namespace orvane_test
