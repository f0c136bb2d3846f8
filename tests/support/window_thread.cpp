// SPDX-License-Identifier: MIT
#include "tests/support/window_thread.h"

#include <new>

#include "tests/support/gdi_objects.h"
#include "tests/support/screen.h"
#include "tests/support/window_data.h"

namespace orvane_test {
namespace {

const char kWindowClass[] = "OrvaneThreadWindow";
const char kControlClass[] = "OrvaneThreadControl";

// Commands to the control window. All but kStall are sent, so the caller waits for the window
// thread to answer.
enum Command : UINT {
    kAdd = WM_APP + 1,
    kSetPhase,
    kHold,
    kBusy,
    kStall,
    kQuit,
};

enum Picture { kPattern, kSolid, kGradient };

// Lives on the caller's stack; its address stays valid because SendMessageA in Add blocks until
// the kAdd handler has read it.
struct AddRequest {
    RECT rect;
    int phase;
    uint32_t colour;
    Picture picture;
};

// One window of the thread: its picture, made when the phase or colour is set.
struct PictureWindow {
    volatile LONG* paints;
    const DWORD* busyAfterPaint;
    RECT rect;
    int phase;
    uint32_t colour;
    Picture picture;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

// Draws the picture into the window's DIB, which is created on the first call and reused for later
// phases. Pixels are computed from screen positions: with rect.left 100 and rect.top 50, bitmap
// pixel (5, 2) takes the picture's value at (105, 52).
void MakePicture(PictureWindow* state)
{
    const int width = state->rect.right - state->rect.left;
    const int height = state->rect.bottom - state->rect.top;
    if (!state->dc) {
        void* bits = nullptr;
        state->bitmap = CreateTopDownDib(width, height, &bits);
        state->dc = CreateCompatibleDC(nullptr);
        state->previous = SelectObject(state->dc, state->bitmap);
    }
    DIBSECTION section = {};
    GetObjectA(state->bitmap, sizeof section, &section);
    auto* pixels = static_cast<uint32_t*>(section.dsBm.bmBits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = state->rect.left + x, sy = state->rect.top + y;
            pixels[y * width + x] = state->picture == kSolid      ? state->colour
                                    : state->picture == kGradient ? GradientPixel(sx, sy)
                                                                  : PatternPixel(sx, sy, state->phase);
        }
}

void ReleasePicture(PictureWindow* state)
{
    if (!state->dc) return;
    // A bitmap can't be deleted while selected into a DC, so the original one goes back in first.
    SelectObject(state->dc, state->previous);
    DeleteObject(state->bitmap);
    DeleteDC(state->dc);
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = CreatedFor<PictureWindow>(window, message, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        InterlockedIncrement(state->paints);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        BitBlt(dc, 0, 0, state->rect.right - state->rect.left,
               state->rect.bottom - state->rect.top, state->dc, 0, 0, SRCCOPY);
        EndPaint(window, &paint);
        // In busy mode ReplyMessage lets a thread that sent the paint go on before the sleep, so
        // it does not wait out the busy time. InSendMessage limits this to messages sent from
        // another thread.
        if (const DWORD busy = *state->busyAfterPaint) {
            if (InSendMessage()) ReplyMessage(0);
            Sleep(busy);
            return 0;
        }
        // Wine hands a window's new pixels to the X server when its thread
        // next finds its queue empty, which may come only after the thread
        // that made us paint has read the screen. Look once now, before the
        // paint is answered, so that whoever waited for it reads what it drew.
        MSG none;
        PeekMessageA(&none, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        return 0;
    }
    // WM_NCDESTROY is the last message a window receives, so nothing paints from the state after
    // it is freed here.
    case WM_NCDESTROY:
        if (state) {
            ReleasePicture(state);
            delete state;
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK DestroyThreadWindow(HWND window, LPARAM)
{
    DestroyWindow(window);
    return TRUE;
}

}  // namespace

// Waits without limit until the new thread has set control_, since every command goes to that
// window. The thread starts in the body, when the members declared after thread_ are already
// initialised.
WindowThread::WindowThread()
{
    stalled_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    unstall_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] { Main(ready); });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
}

WindowThread::~WindowThread()
{
    // A stalled thread answers no sent message, so without this the kQuit below would block
    // forever.
    SetEvent(unstall_);
    SendMessageA(control_, kQuit, 0, 0);
    thread_.join();
    CloseHandle(stalled_);
    CloseHandle(unstall_);
}

void WindowThread::Main(HANDLE ready)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PictureProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly when an earlier thread registered it
    windowClass.lpfnWndProc = ControlProc;
    windowClass.lpszClassName = kControlClass;
    RegisterClassA(&windowClass);
    control_ = CreateWindowExA(0, kControlClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                               this);
    SetEvent(ready);

    while (!quit_) {
        MSG message;
        if (held_) {
            // Held mode wakes only for sent messages, which PeekMessageA then delivers to their
            // window procedures itself. Posted messages and pending paints are left alone until
            // the thread resumes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        // Sent messages are handled inside GetMessageA without making it return, so a changed flag
        // is noticed only once something posted arrives.
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
        DispatchMessageA(&message);
    }
    // Windows must be destroyed on the thread that created them. The control window is
    // message-only and so not enumerated; it is destroyed separately.
    EnumThreadWindows(GetCurrentThreadId(), DestroyThreadWindow, 0);
    DestroyWindow(control_);
}

LRESULT CALLBACK WindowThread::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = CreatedFor<WindowThread>(window, message, lParam);
    switch (message) {
    case kAdd: {
        const auto* request = reinterpret_cast<const AddRequest*>(lParam);
        auto* state = new (std::nothrow)
            PictureWindow{&self->paints_, &self->busyAfterPaint_, request->rect, request->phase, request->colour,
                          request->picture};
        if (!state) return 0;
        // The picture is complete before the window exists, so the first paint has a bitmap to
        // copy.
        MakePicture(state);
        const RECT& r = request->rect;
        // An application window: under a window manager (Wine's managed
        // windows on) it is managed, as another program's window is, and
        // stacks with the test's own managed windows. Without one it changes
        // nothing.
        HWND created = CreateWindowExA(WS_EX_APPWINDOW, kWindowClass, "", WS_POPUP, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                       state);
        if (!created) {
            ReleasePicture(state);
            delete state;
            return 0;
        }
        // Created hidden, the window is now raised and shown without activation, then painted at
        // once rather than when the loop next runs.
        SetWindowPos(created, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        UpdateWindow(created);
        return reinterpret_cast<LRESULT>(created);
    }
    case kSetPhase: {
        HWND target = reinterpret_cast<HWND>(lParam);
        auto* state = reinterpret_cast<PictureWindow*>(GetWindowLongPtrA(target, GWLP_USERDATA));
        // Undoes the packing in SetPhase: 0x10003 gives phase 3 and a nonzero high part, meaning
        // paint now; 0x00003 gives phase 3 with the paint left pending.
        state->phase = static_cast<int>(wParam & 0xFFFF);
        MakePicture(state);
        InvalidateRect(target, nullptr, FALSE);
        if (wParam >> 16) UpdateWindow(target);
        return 0;
    }
    case kHold:
        self->held_ = wParam != 0;
        PostMessageA(window, WM_NULL, 0, 0);  // wakes GetMessage to see the change
        return 0;
    case kBusy:
        self->busyAfterPaint_ = static_cast<DWORD>(wParam);
        return 0;
    case kStall:
        SetEvent(self->stalled_);
        WaitForSingleObject(self->unstall_, INFINITE);
        return 0;
    case kQuit:
        self->quit_ = true;
        PostMessageA(window, WM_NULL, 0, 0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND WindowThread::Add(const RECT& rect, int phase, uint32_t colour, int picture)
{
    AddRequest request = {rect, phase, colour, static_cast<Picture>(picture)};
    return reinterpret_cast<HWND>(SendMessageA(control_, kAdd, 0, reinterpret_cast<LPARAM>(&request)));
}

HWND WindowThread::AddPattern(const RECT& rect, int phase) { return Add(rect, phase, 0, kPattern); }

HWND WindowThread::AddSolid(const RECT& rect, uint32_t colour) { return Add(rect, 0, colour, kSolid); }

HWND WindowThread::AddGradient(const RECT& rect) { return Add(rect, 0, 0, kGradient); }

// The phase shares wParam with the paint flag in bit 16, so it has to lie between 0 and 65535.
void WindowThread::SetPhase(HWND window, int phase, bool paintNow)
{
    SendMessageA(control_, kSetPhase, static_cast<WPARAM>(phase) | (paintNow ? 0x10000u : 0u),
                 reinterpret_cast<LPARAM>(window));
}

void WindowThread::Hold() { SendMessageA(control_, kHold, 1, 0); }

void WindowThread::Resume() { SendMessageA(control_, kHold, 0, 0); }

void WindowThread::SetBusyAfterPaint(DWORD milliseconds) { SendMessageA(control_, kBusy, milliseconds, 0); }

void WindowThread::Stall()
{
    // Clears a signal left by an Unstall that ended no stall; otherwise the next stall would end
    // at once.
    ResetEvent(unstall_);
    // Posted: a sent message would hold this thread until the stall ends.
    PostMessageA(control_, kStall, 0, 0);
    // The held loop does not take posted messages, so a stall needs the normal mode.
    WaitForSingleObject(stalled_, INFINITE);
}

void WindowThread::Unstall() { SetEvent(unstall_); }

// An atomic read: exchanging 0 for 0 changes nothing and returns the current count, which the
// window thread may be raising. The const_cast is needed because the function takes a writable
// pointer.
long WindowThread::paints() const { return InterlockedCompareExchange(const_cast<LONG*>(&paints_), 0, 0); }

}  // namespace orvane_test
