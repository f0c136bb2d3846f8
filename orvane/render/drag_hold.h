// SPDX-License-Identifier: MIT
// DragHold: what the steps of a drag take from the system, kept from one
// step to the next instead of made anew at each: the screen's DC the
// uncovered strips are read through, the window's DC the picture is copied
// to, and the window-stack snapshot that tells which windows show under a
// strip. Each is made at its first use and kept until Release.
//
// The snapshot is renewed when it is older than kStackMs or when the owner
// says the windows changed (ForgetStack). It leaves out the window itself,
// whose rectangle changes at every step: a strip lies outside the window's
// rectangle, so the window never shows there.
#pragma once

#include <windows.h>

#include <optional>

#include "orvane/shape/window_stack.h"

namespace orvane {

class DragHold {
public:
    explicit DragHold(HWND window) : window_(window) {}
    ~DragHold() { Release(); }
    DragHold(const DragHold&) = delete;
    DragHold& operator=(const DragHold&) = delete;

    // The screen's DC; null when the system gives none.
    HDC ScreenDC();
    // The window's DC: window coordinates, siblings and children clipped.
    // Null when the system gives none.
    HDC WindowDC();
    // The snapshot of the windows other than this one, renewed when it is
    // older than kStackMs.
    WindowStack& Stack();

    // Another place among the windows: the next Stack() is a new snapshot.
    void ForgetStack() { stack_.reset(); }
    // Releases both DCs and the snapshot; the drag is over.
    void Release();

    // A step of the drag at `now` (GetTickCount): from here on the steps
    // use the hold, and Idle measures from here. True for the first step
    // since the hold was made or released.
    bool Step(DWORD now)
    {
        lastStep_ = now;
        const bool first = !active_;
        active_ = true;
        return first;
    }
    bool Idle(DWORD now) const { return now - lastStep_ >= kIdleMs; }
    // Between a step and Release.
    bool active() const { return active_; }

    // How long a snapshot serves: other programs' windows that move, appear
    // or change their place are seen this much later at most.
    static constexpr DWORD kStackMs = 100;
    // How long after the last step the hold is let go of.
    static constexpr UINT kIdleMs = 250;

private:
    HWND window_;
    HDC screen_ = nullptr;
    HDC windowDC_ = nullptr;
    std::optional<WindowStack> stack_;
    DWORD stackTaken_ = 0;
    DWORD lastStep_ = 0;
    bool active_ = false;
};

}  // namespace orvane
