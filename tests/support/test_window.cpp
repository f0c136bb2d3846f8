// SPDX-License-Identifier: MIT
#include "tests/support/test_window.h"

#include <cstdio>

#include "tests/support/window_data.h"

namespace orvane_test {

TestWindow::TestWindow(const RECT& rect, DWORD style, DWORD exStyle, UINT classStyle)
{
    char className[32];
    std::snprintf(className, sizeof className, "OrvaneTestWindow%X", classStyle);
    WNDCLASSA windowClass = {};
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = &TestWindow::Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);  // fails harmlessly once registered
    // Messages arrive before this call returns, when no hook can be set yet, so those of creation
    // are never marked handled.
    window_ = CreateWindowExA(exStyle, className, "orvane test", style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              windowClass.hInstance, this);
}

TestWindow::~TestWindow()
{
    hook_ = nullptr;
    // Null when the window has already gone, because Procedure clears it on WM_NCDESTROY; that
    // avoids destroying it twice.
    if (window_) DestroyWindow(window_);
}

void TestWindow::Show()
{
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window_);
}

void TestWindow::ClearMessages()
{
    messages_.clear();
    // Tells calls of Procedure still in progress that their record no longer exists.
    ++clears_;
}

int TestWindow::Count(UINT message) const
{
    int count = 0;
    for (const ReceivedMessage& m : messages_) count += m.message == message;
    return count;
}

int TestWindow::Count(UINT message, WPARAM wParam) const
{
    int count = 0;
    for (const ReceivedMessage& m : messages_) count += m.message == message && m.wParam == wParam;
    return count;
}

// The pointer refers into messages_, so use it before another message is recorded or the records
// are cleared.
const ReceivedMessage* TestWindow::Last(UINT message) const
{
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
        if (it->message == message) return &*it;
    return nullptr;
}

LRESULT CALLBACK TestWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = CreatedFor<TestWindow>(window, message, lParam);
    // With no TestWindow to go with the message, it gets default handling and no record.
    if (!self) return DefWindowProcA(window, message, wParam, lParam);

    LRESULT result = 0;
    const bool handled = self->hook_ && self->hook_(message, wParam, lParam, &result);
    ReceivedMessage record = {message, wParam, lParam, {}, handled, 0};
    // lParam points to the sender's structure, valid only during the call, so its contents are
    // copied, after any change the hook made.
    if (message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED)
        record.pos = *reinterpret_cast<const WINDOWPOS*>(lParam);
    self->messages_.push_back(record);
    // An index, not a reference: DefWindowProcA can send further messages to this procedure, and
    // recording those may move the vector's storage.
    const size_t index = self->messages_.size() - 1;
    const unsigned clears = self->clears_;

    // This is the window's last message. Detaching the object here keeps the destructor from using
    // a dead handle.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
    }
    if (!handled) result = DefWindowProcA(window, message, wParam, lParam);
    // If the records were cleared during default handling, the index may lie past the end or name
    // another call's record, so the result is dropped.
    if (self->clears_ == clears) self->messages_[index].result = result;
    return result;
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

bool HasWindowRegion(HWND window)
{
    // GetWindowRgn copies into a region that must already exist. It answers ERROR when the window
    // has none, so an empty region still counts as one.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(window, region);
    DeleteObject(region);
    return kind != ERROR;
}

bool IsOffScreenMove(const ReceivedMessage& m)
{
    // With SWP_NOMOVE set, x and y mean nothing and must not be compared. Matching only the
    // CHANGING message counts each move once, not again at WM_WINDOWPOSCHANGED.
    return m.message == WM_WINDOWPOSCHANGING && !(m.pos.flags & SWP_NOMOVE) && m.pos.x == -9999 &&
           m.pos.y == -9999 && m.pos.cx == 0 && m.pos.cy == 0;
}

int OffScreenMoves(const TestWindow& window)
{
    int count = 0;
    for (const ReceivedMessage& m : window.messages()) count += IsOffScreenMove(m);
    return count;
}

}  // namespace orvane_test
