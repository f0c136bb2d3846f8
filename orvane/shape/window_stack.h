// SPDX-License-Identifier: MIT
// WindowStack: a snapshot of the visible top-level windows, uppermost first,
// each with its screen rectangle and shape, used to make the windows that
// show in a part of the screen finish their pending painting there before
// that part is copied from the screen.
#pragma once

#include <windows.h>

#include "orvane/image/rect.h"

namespace orvane {

struct WindowStackEntry {
    HWND window;   // not owned
    Rect rect;     // GetWindowRect, screen coordinates
    HRGN region;   // its shape in screen coordinates, owned; null if not made
    WindowStackEntry* previous;  // the window above, null for the first
    WindowStackEntry* next;      // the window below, null for the last
};

// Receives one part of a carved area: `piece` is in the window's own
// coordinates (origin at its window rectangle's top-left corner). The piece
// belongs to the caller of the callback: it may be changed, never kept.
typedef void (*CarveCallback)(HWND window, HRGN piece, void* userData);

class WindowStack {
public:
    // Takes the snapshot at once.
    WindowStack();
    // Deletes every region of the snapshot.
    ~WindowStack();
    WindowStack(const WindowStack&) = delete;
    WindowStack& operator=(const WindowStack&) = delete;

    // Refills the list from the system's window list, from the uppermost
    // top-level window down, visible windows only.
    // Without memory for an entry the list ends there: shorter, never broken.
    // The walk stops after 10,000 windows.
    void Snapshot();

    // Deletes every entry and its region.
    void Clear();

    // Takes `window`'s entry out of the list, if it has one.
    void Remove(HWND window);

    // Splits `area` (screen coordinates; left unchanged) among the entries,
    // top first: each window gets, at most once, the part where it is the
    // uppermost, its shape counted. Stops once the area is used up.
    void Carve(HRGN area, CarveCallback callback, void* userData) const;

    // Makes the windows that show in the screen rectangle `rect` carry out
    // the painting already pending there before this returns. Invalidates
    // nothing. The calling thread's windows paint at once; a window of
    // another thread is sent WM_PAINT and waited for kPaintWaitMs at most,
    // and not at all once it has let that time pass in this snapshot or
    // the system takes it for hung: a program that stops answering never
    // holds the caller.
    void RepaintRect(const Rect& rect);

    // Sends WM_PAINT to `window` (another thread's) when it has painting
    // pending, as above.
    void AskToPaint(HWND window);

    static constexpr unsigned kPaintWaitMs = 50;

    const WindowStackEntry* first() const { return first_; }

private:
    bool Unanswered(HWND window) const;

    WindowStackEntry* first_ = nullptr;
    WindowStackEntry* last_ = nullptr;
    static constexpr int kUnansweredCapacity = 16;
    HWND unanswered_[kUnansweredCapacity];
    int unansweredCount_ = 0;
};

// The callback RepaintRect gives to Carve, with the stack as `userData`: a
// window of this thread paints what is pending in `piece` (moved to its
// client coordinates) at once; another thread's window and its children
// are asked through WindowStack::AskToPaint.
void RepaintWindowRegion(HWND window, HRGN piece, void* userData);

}  // namespace orvane
