// SPDX-License-Identifier: MIT
#include "orvane/render/drag_hold.h"

namespace orvane {

HDC DragHold::ScreenDC()
{
    if (!screen_) screen_ = GetWindowDC(GetDesktopWindow());
    return screen_;
}

HDC DragHold::WindowDC()
{
    // A DC held across moves follows the window: the system renews its
    // origin and visible region whenever the window or one over it changes.
    if (!windowDC_) windowDC_ = GetDCEx(window_, nullptr, DCX_WINDOW | DCX_CACHE | DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN);
    return windowDC_;
}

WindowStack& DragHold::Stack()
{
    const DWORD now = GetTickCount();
    if (stack_ && now - stackTaken_ >= kStackMs) stack_.reset();
    if (!stack_) {
        stack_.emplace();
        stack_->Remove(window_);
        stackTaken_ = now;
    }
    return *stack_;
}

void DragHold::Release()
{
    stack_.reset();
    if (windowDC_) ReleaseDC(window_, windowDC_);
    if (screen_) ReleaseDC(GetDesktopWindow(), screen_);
    windowDC_ = nullptr;
    screen_ = nullptr;
    active_ = false;
}

}  // namespace orvane
