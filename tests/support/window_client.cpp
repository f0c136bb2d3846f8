/*
 * Creates a popup window whose messages pass through a replaceable hook and are logged with their
 * results. The object's address travels as the creation parameter into the window's user data,
 * where the procedure finds it for later messages. Messages arriving before that go straight to
 * default handling and are not logged.
 */
#include "tests/support/window_client.h"

namespace orvane_test {
namespace {

const char kClassName[] = "OrvaneTestClient";

void RegisterClientClass(WNDPROC procedure)
{
    WNDCLASSA windowClass = {};
    if (GetClassInfoA(GetModuleHandleA(nullptr), kClassName, &windowClass)) return;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
}

}  // namespace

ClientWindow::ClientWindow(const RECT& rect, DWORD exStyle)
{
    RegisterClientClass(&Procedure);
    hwnd_ = CreateWindowExA(exStyle, kClassName, "client", WS_POPUP | WS_VISIBLE, rect.left,
                            rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                            nullptr, GetModuleHandleA(nullptr), this);
}

ClientWindow::~ClientWindow()
{
    // Destruction sends more messages; with the hook cleared they get default handling and no
    // longer run test code.
    hook_ = nullptr;
    if (hwnd_) DestroyWindow(hwnd_);
}

// Searches from the newest entry back. The pointer aims into the log, so it holds only until the
// next message or ClearReceived.
const ClientWindow::Received* ClientWindow::LastReceived(UINT message) const
{
    for (auto it = received_.rbegin(); it != received_.rend(); ++it)
        if (it->message == message) return &*it;
    return nullptr;
}

LRESULT CALLBACK ClientWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ClientWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);

    LRESULT result = 0;
    const bool handled = self->hook_ && self->hook_(message, wParam, lParam, &result);
    if (!handled) result = DefWindowProcA(hwnd, message, wParam, lParam);
    // Logged after handling, so a message sent to this window during another's handling is listed
    // before the outer one.
    self->received_.push_back({message, handled, result});
    if (message == WM_NCDESTROY) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    return result;
}

}  // namespace orvane_test
