/*
 * Gives a test a real top-level window whose messages can be intercepted and counted afterwards.
 * CreateWindowExA carries the HookedWindow pointer to Proc, which stores it on WM_NCCREATE and
 * finds it again for later messages. Proc runs the hook first, then appends the message to the
 * list that Count searches, and passes it to DefWindowProcA unless the hook handled it.
 */
#include "tests/support/emulated_window.h"

namespace orvane_test {
namespace {

const char kClass[] = "OrvaneEmulatedHooked";

}  // namespace

HookedWindow::HookedWindow(const RECT& rect, DWORD style, DWORD exStyle)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &HookedWindow::Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClass;
    RegisterClassA(&windowClass);  // already there after the first window
    window_ = CreateWindowExA(exStyle, kClass, "orvane test", WS_POPUP | style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              windowClass.hInstance, this);
}

HookedWindow::~HookedWindow()
{
    // window_ is null if the window was destroyed earlier, because Proc clears it on WM_NCDESTROY.
    if (window_) DestroyWindow(window_);
}

void HookedWindow::SetHook(Hook hook, void* context)
{
    hook_ = hook;
    context_ = context;
}

void HookedWindow::Show()
{
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window_);
}

int HookedWindow::Count(UINT message) const
{
    int count = 0;
    for (const RecordedMessage& m : messages) count += m.message == message;
    return count;
}

int HookedWindow::Count(UINT message, WPARAM wParam) const
{
    int count = 0;
    for (const RecordedMessage& m : messages) count += m.message == message && m.wParam == wParam;
    return count;
}

LRESULT CALLBACK HookedWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<HookedWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE have no object yet, so they are neither hooked nor recorded.
    if (!self) return DefWindowProcA(window, message, wParam, lParam);

    LRESULT result = 0;
    const bool handled = self->hook_ && self->hook_(self->context_, message, wParam, lParam, &result);
    RecordedMessage record = {message, wParam, {}, handled};
    // lParam points to a WINDOWPOS valid only during the message, so its contents are copied.
    if (message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED)
        record.pos = *reinterpret_cast<const WINDOWPOS*>(lParam);
    // Messages the hook itself sends to this window are recorded before this one, those from
    // DefWindowProcA after it.
    self->messages.push_back(record);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
    }
    if (handled) return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace orvane_test
