/*
 * Creates plain popup windows that count their WM_PAINT messages, either on the calling thread or
 * on a separate thread with its own loop. Each window carries a pointer to its owner's log, handed
 * over at creation and read back by the window procedure. The threaded variant is steered by
 * events: the controlling side sets a flag, signals, and waits for the answer. Two helpers poll,
 * pumping messages meanwhile, until a window is painted or in the foreground.
 */
#include "shape_windows.h"

#include "tests/support/win_test_support.h"

namespace shape_test {
namespace {

const char kClassName[] = "orvane_shape_test_window";

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE brings the log pointer passed to CreateWindowExA. It still goes on to
    // DefWindowProcA below, whose result lets the creation continue.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (message == WM_PAINT) {
        auto* log = reinterpret_cast<PaintLog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        PAINTSTRUCT paint;
        // This pair validates the update region; without it the system would keep producing
        // WM_PAINT. The count rises afterwards, so a reader who sees it knows the painting is
        // done.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        if (log) ++log->paints;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateTestWindow(const RECT& rect, DWORD style, PaintLog* log)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);  // fails harmlessly once registered
    // Takes a width and height, not corners: left 200 and right 300 give a width of 100.
    return CreateWindowExA(0, kClassName, "shape test", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleA(nullptr), log);
}

}  // namespace

// `log_` is declared before `window_` and so is constructed before the window can receive its
// address.
TestWindow::TestWindow(const RECT& rect, DWORD style) : window_(CreateTestWindow(rect, style, &log_)) {}

TestWindow::~TestWindow()
{
    DestroyWindow(window_);
}

WindowThread::WindowThread(const RECT& rect)
    : rect_(rect),
      answered_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      modeChanged_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      quit_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    thread_ = CreateThread(nullptr, 0, &WindowThread::Main, this, 0, nullptr);
    // Main signals once `window_` is set, so handle() is normally usable when the constructor
    // returns.
    if (thread_) WaitForSingleObject(answered_, 5000);
}

WindowThread::~WindowThread()
{
    SetEvent(quit_);
    if (thread_) {
        // The thread uses the events, the log and this object until it ends, so it is awaited
        // before the handles are closed.
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
    CloseHandle(quit_);
    CloseHandle(modeChanged_);
    CloseHandle(answered_);
}

void WindowThread::SetMode(bool hold)
{
    // Stored before the signal, so the thread finds the new value when it wakes.
    hold_ = hold;
    SetEvent(modeChanged_);
    WaitForSingleObject(answered_, 5000);
}

DWORD WINAPI WindowThread::Main(void* context)
{
    auto& self = *static_cast<WindowThread*>(context);
    self.window_ = CreateTestWindow(self.rect_, WS_POPUP | WS_VISIBLE, &self.log_);
    SetEvent(self.answered_);
    const HANDLE events[2] = {self.quit_, self.modeChanged_};
    bool holding = false;
    for (;;) {
        // Held: wake for sent messages only, so WM_PAINT is never fetched.
        const DWORD woken = MsgWaitForMultipleObjectsEx(2, events, INFINITE, holding ? QS_SENDMESSAGE : QS_ALLINPUT,
                                                        MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0) break;
        if (woken == WAIT_OBJECT_0 + 1) {
            holding = self.hold_;
            SetEvent(self.answered_);
            continue;
        }
        MSG message;
        if (holding) {
            // Sent messages are delivered to the window procedure inside this call. Posted ones
            // stay queued.
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // A window can be destroyed only by the thread that created it, so this cannot move to the
    // destructor.
    DestroyWindow(self.window_);
    return 0;
}

bool WaitUntilPainted(HWND window)
{
    for (int i = 0; i < 200; ++i) {
        orvane_test::PumpMessages(10);
        // FALSE asks without erasing the background. The query itself leaves the update region as
        // it is.
        if (!GetUpdateRect(window, nullptr, FALSE)) return true;
    }
    return false;
}

bool MakeForeground(HWND window)
{
    SetForegroundWindow(window);
    // The system may refuse or delay the change, so the actual foreground window is polled and
    // decides the result.
    for (int i = 0; i < 200 && GetForegroundWindow() != window; ++i) orvane_test::PumpMessages(10);
    return GetForegroundWindow() == window;
}

}  // namespace shape_test
