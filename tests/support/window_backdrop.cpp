/*
 * Runs a solid-colour window on a separate thread, with its own message loop to paint it. The
 * constructor starts the thread and waits up to five seconds for an event, which the thread sets
 * after storing the window handle. The destructor posts a close, and the resulting destruction
 * ends the message loop and with it the thread.
 */
#include "tests/support/window_backdrop.h"

namespace orvane_test {
namespace {

const char kClassName[] = "OrvaneTestBackdrop";

LRESULT CALLBACK BackdropProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        const COLORREF colour = static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        HBRUSH brush = CreateSolidBrush(colour);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

Backdrop::Backdrop(const RECT& rect, COLORREF colour) : rect_(rect), colour_(colour)
{
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    WaitForSingleObject(ready_, 5000);
}

Backdrop::~Backdrop()
{
    // Posted because a window can be destroyed only by the thread that made it; DefWindowProcA
    // there turns WM_CLOSE into DestroyWindow.
    if (hwnd_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    if (thread_) {
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
    if (ready_) CloseHandle(ready_);
}

DWORD WINAPI Backdrop::Run(void* context)
{
    auto* self = static_cast<Backdrop*>(context);
    WNDCLASSA windowClass = {};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kClassName, &windowClass)) {
        windowClass.lpfnWndProc = BackdropProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassA(&windowClass);
    }
    const RECT& r = self->rect_;
    HWND hwnd = CreateWindowExA(0, kClassName, "backdrop", WS_POPUP, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (hwnd) {
        // Stored while the window is still hidden, since the first paint reads its colour from
        // here.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(self->colour_));
        ShowWindow(hwnd, SW_SHOWNA);
        UpdateWindow(hwnd);
    }
    // The handle is written before the event is set, so the released constructor finds it, or null
    // if creation failed.
    self->hwnd_ = hwnd;
    SetEvent(self->ready_);
    if (!hwnd) return 1;

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

}  // namespace orvane_test
