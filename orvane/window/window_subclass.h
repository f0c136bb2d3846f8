// SPDX-License-Identifier: MIT
// WindowSubclass: puts a controller in front of its window's own procedure,
// so that the application need not forward messages. Where COMCTL32 offers
// SetWindowSubclass, RemoveWindowSubclass and DefSubclassProc (looked up at
// run time), the system's chained subclassing is used: it keeps every
// subclass of a window in one list, so each can go in any order. Elsewhere
// the window procedure is replaced and the old one called in turn.
//
// Removal never cuts a procedure installed later out of the chain: when
// another procedure now comes first (the application subclassed the window
// after the library), the library's link stays in the chain, passing every
// message on untouched, until the window's WM_NCDESTROY frees it.
#pragma once

#include <windows.h>

namespace orvane {

class TalvoWindow;

using SubclassProc = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
using SetWindowSubclassProc = BOOL(WINAPI*)(HWND, SubclassProc, UINT_PTR, DWORD_PTR);
using RemoveWindowSubclassProc = BOOL(WINAPI*)(HWND, SubclassProc, UINT_PTR);
using DefSubclassProcProc = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// The procedure after the library's: copied out before the library's link
// may go, so that a message can still be passed on once it has.
struct NextProcedure {
    DefSubclassProcProc defSubclassProc;  // chained subclassing
    WNDPROC original;                     // replaced window procedure

    LRESULT Call(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;
};

// What the window's chain holds on behalf of the library; heap memory, as it
// may outlive the controller.
struct SubclassLink {
    TalvoWindow* controller;  // null once removed while another procedure came first
    RemoveWindowSubclassProc removeWindowSubclass;
    NextProcedure next;
};

class WindowSubclass {
public:
    WindowSubclass() = default;
    ~WindowSubclass() { Remove(false); }
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;

    // Sends every message of `window` to controller->SubclassedMessage first.
    // 0, or the error code of what failed (ERROR_ALREADY_EXISTS when the
    // window procedure was replaced for another controller already).
    DWORD Install(HWND window, TalvoWindow* controller);

    // Takes the library out of the window's chain (see above). `windowGoing`:
    // called on WM_NCDESTROY, when no message will follow.
    void Remove(bool windowGoing);

    bool installed() const { return link_ != nullptr; }
    bool chained() const { return chained_; }

private:
    DWORD InstallChained(HWND window);
    DWORD InstallReplacing(HWND window);

    HWND window_ = nullptr;
    SubclassLink* link_ = nullptr;
    bool chained_ = false;
    LONG_PTR firstProcedure_ = 0;  // GWLP_WNDPROC right after installing
};

}  // namespace orvane
