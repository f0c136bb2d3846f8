/*
 * Paints known pictures on the screen from a second thread and compares the screen with expected
 * pixels. BackdropThread's methods send commands to a hidden control window, so ControlProc
 * creates and changes the backdrop windows on the thread that owns them while the caller waits.
 * Each backdrop window keeps its picture in a memory bitmap that MakePicture fills beforehand, and
 * BackdropProc copies it out on WM_PAINT. The held and quit flags are set by commands and read by
 * the loop in Main.
 */
#include "tests/support/emulated_screen.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/win_test_support.h"

namespace orvane_test {
namespace {

const char kWindowClass[] = "OrvaneEmulatedPattern";
const char kControlClass[] = "OrvaneEmulatedPatternControl";

// Sent to the control window, with numbers from WM_APP up so that they cannot collide with system
// messages.
enum Command : UINT {
    kAdd = WM_APP + 1,
    kSetPhase,
    kHold,
    kQuit,
};

enum Picture { kPattern, kSolid, kGradient };

// Travels by pointer from Add to kAdd; it may live on the caller's stack because SendMessageA
// returns only after the command was handled.
struct AddRequest {
    RECT rect;
    int phase;
    uint32_t colour;
    Picture picture;
};

// One backdrop window: its picture, made when the phase or colour is set.
struct BackdropWindow {
    volatile LONG* paints;
    RECT rect;
    int phase;
    uint32_t colour;
    Picture picture;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

// Creates the bitmap and DC on the first call and refills the same pixels on later ones, so the
// window's size must not change.
void MakePicture(BackdropWindow* backdrop)
{
    const int width = backdrop->rect.right - backdrop->rect.left;
    const int height = backdrop->rect.bottom - backdrop->rect.top;
    if (!backdrop->dc) {
        void* bits = nullptr;
        backdrop->bitmap = CreateTopDownDib(width, height, &bits);
        backdrop->dc = CreateCompatibleDC(nullptr);
        backdrop->previous = SelectObject(backdrop->dc, backdrop->bitmap);
    }
    DIBSECTION section = {};
    GetObjectA(backdrop->bitmap, sizeof section, &section);
    auto* pixels = static_cast<uint32_t*>(section.dsBm.bmBits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pictures are computed from screen coordinates: in a window whose left edge is 30,
            // column 5 is drawn as x = 35.
            const int sx = backdrop->rect.left + x, sy = backdrop->rect.top + y;
            pixels[y * width + x] = backdrop->picture == kSolid      ? backdrop->colour
                                    : backdrop->picture == kGradient ? GradientPixel(sx, sy)
                                                                     : PatternPixel(sx, sy, backdrop->phase);
        }
}

void ReleasePicture(BackdropWindow* backdrop)
{
    if (!backdrop->dc) return;
    // A bitmap should not be deleted while it is selected into a DC, so the old one goes back
    // first.
    SelectObject(backdrop->dc, backdrop->previous);
    DeleteObject(backdrop->bitmap);
    DeleteDC(backdrop->dc);
}

LRESULT CALLBACK BackdropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* backdrop = reinterpret_cast<BackdropWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        break;
    case WM_ERASEBKGND:
        // Claims the background is erased, so no brush colour shows before the picture is copied.
        return 1;
    case WM_PAINT: {
        InterlockedIncrement(backdrop->paints);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        BitBlt(dc, 0, 0, backdrop->rect.right - backdrop->rect.left,
               backdrop->rect.bottom - backdrop->rect.top, backdrop->dc, 0, 0, SRCCOPY);
        EndPaint(window, &paint);
        // Wine hands a window's new pixels to the X server when its thread
        // next finds its queue empty, which may come only after the thread
        // that made us paint has read the screen. Look once now, before the
        // paint is answered, so that whoever waited for it reads what it drew.
        MSG none;
        PeekMessageA(&none, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        return 0;
    }
    case WM_NCDESTROY:
        if (backdrop) {
            ReleasePicture(backdrop);
            delete backdrop;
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

// Each channel wraps at 256. For (10, 20) in phase 1: red 70 + 60 + 85 = 215, green 100 + 1 + 113
// = 214, blue 30 * 3 + 171 = 261, which wraps to 5, giving 0xD7D605.
uint32_t PatternPixel(int x, int y, int phase)
{
    const uint32_t red = (x * 7 + y * 3 + phase * 85) & 0xFF;
    const uint32_t green = (y * 5 + (x >> 3) + phase * 113) & 0xFF;
    const uint32_t blue = ((x ^ y) * 3 + phase * 171) & 0xFF;
    return red << 16 | green << 8 | blue;
}

bool WaitUntilScreenShows(const RECT& rect, const std::function<uint32_t(int x, int y)>& expected,
                          DWORD milliseconds)
{
    const int width = rect.right - rect.left;
    for (DWORD start = GetTickCount();; Sleep(1)) {
        const std::vector<uint32_t> screen = ReadScreen(rect);
        bool shows = true;
        for (size_t i = 0; i < screen.size() && shows; ++i)
            shows = screen[i] == expected(rect.left + static_cast<int>(i % width), rect.top + static_cast<int>(i / width));
        if (shows) return true;
        // Tested after a comparison, so even a wait of 0 ms looks once; the unsigned difference
        // stays right when GetTickCount wraps to zero.
        if (GetTickCount() - start >= milliseconds) return false;
    }
}

uint32_t GradientPixel(int x, int y)
{
    // Triangle waves: soft bands of colour that change everywhere.
    auto wave = [](int v, int period) { return static_cast<uint32_t>(std::abs(v % period - period / 2) * 510 / period); };
    // wave falls from 255 at the start of a period to 0 in its middle, then rises again. The added
    // constants keep the operands of % positive for moderately negative screen coordinates, where
    // a negative remainder could push wave past 255. At (0, 0) the channels are 198, 109 and 64 +
    // 58 / 2 = 93, so 0xC66D5D.
    return wave(x + 1000, 90) << 16 | wave(y + 1000, 70) << 8 | (64 + wave(x + y + 2000, 130) / 2);
}

BackdropThread::BackdropThread()
{
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &BackdropThread::Main, this, 0, nullptr);
    WaitForSingleObject(ready_, INFINITE);
}

// Order matters: the thread must have destroyed its windows and ended before the handles and the
// members it uses go away.
BackdropThread::~BackdropThread()
{
    SendMessageA(control_, kQuit, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(ready_);
}

DWORD WINAPI BackdropThread::Main(void* context)
{
    auto* self = static_cast<BackdropThread*>(context);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BackdropProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly when an earlier thread registered it
    windowClass.lpfnWndProc = ControlProc;
    windowClass.lpszClassName = kControlClass;
    RegisterClassA(&windowClass);
    self->control_ = CreateWindowExA(0, kControlClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     windowClass.hInstance, self);
    SetEvent(self->ready_);

    while (!self->quit_) {
        MSG message;
        if (self->held_) {
            // Wakes for sent messages only; posted messages and invalidated areas stay pending
            // during the hold.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
        DispatchMessageA(&message);
    }
    // DestroyWindow works only on the calling thread's windows, so this must happen before Main
    // returns; WM_NCDESTROY then frees each picture.
    EnumThreadWindows(GetCurrentThreadId(), DestroyThreadWindow, 0);
    DestroyWindow(self->control_);
    return 0;
}

LRESULT CALLBACK BackdropThread::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<BackdropThread*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        break;
    case kAdd: {
        const auto* request = reinterpret_cast<const AddRequest*>(lParam);
        auto* backdrop = new (std::nothrow) BackdropWindow{&self->paints_, request->rect,
                                                     request->phase, request->colour, request->picture};
        if (!backdrop) return 0;
        // Filled before the window exists, since its first WM_PAINT copies from this bitmap.
        MakePicture(backdrop);
        const RECT& r = request->rect;
        HWND created = CreateWindowExA(0, kWindowClass, "", WS_POPUP, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                       backdrop);
        if (!created) {
            ReleasePicture(backdrop);
            delete backdrop;
            return 0;
        }
        SetWindowPos(created, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // Sends WM_PAINT directly, so the picture is drawn before Add returns, even while the
        // thread is held.
        UpdateWindow(created);
        return reinterpret_cast<LRESULT>(created);
    }
    case kSetPhase: {
        HWND target = reinterpret_cast<HWND>(lParam);
        // The target must be a live window made by kAdd, since its user data is taken as a
        // BackdropWindow.
        auto* backdrop = reinterpret_cast<BackdropWindow*>(GetWindowLongPtrA(target, GWLP_USERDATA));
        backdrop->phase = static_cast<int>(wParam & 0xFFFF);
        MakePicture(backdrop);
        InvalidateRect(target, nullptr, FALSE);
        if (wParam >> 16) UpdateWindow(target);
        return 0;
    }
    case kHold:
        self->held_ = wParam != 0;
        PostMessageA(window, WM_NULL, 0, 0);  // wakes GetMessage to see the change
        return 0;
    case kQuit:
        self->quit_ = true;
        // GetMessageA handles sent messages without returning, so a posted one is needed for Main
        // to test quit_.
        PostMessageA(window, WM_NULL, 0, 0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND BackdropThread::Add(const RECT& rect, int phase, uint32_t colour, int picture)
{
    AddRequest request = {rect, phase, colour, static_cast<Picture>(picture)};
    return reinterpret_cast<HWND>(SendMessageA(control_, kAdd, 0, reinterpret_cast<LPARAM>(&request)));
}

HWND BackdropThread::AddPattern(const RECT& rect, int phase) { return Add(rect, phase, 0, kPattern); }

HWND BackdropThread::AddSolid(const RECT& rect, uint32_t colour) { return Add(rect, 0, colour, kSolid); }

HWND BackdropThread::AddGradient(const RECT& rect) { return Add(rect, 0, 0, kGradient); }

void BackdropThread::SetPhase(HWND window, int phase, bool paintNow)
{
    // The phase fills the low 16 bits and paintNow sets bit 16: phase 2 painted now is 0x10002.
    // The phase must lie in 0 to 0xFFFF, or it spills into the paint flag.
    SendMessageA(control_, kSetPhase, static_cast<WPARAM>(phase) | (paintNow ? 0x10000u : 0u),
                 reinterpret_cast<LPARAM>(window));
}

void BackdropThread::Hold(bool held) { SendMessageA(control_, kHold, held ? 1 : 0, 0); }

long BackdropThread::paintCount() const { return InterlockedCompareExchange(const_cast<LONG*>(&paints_), 0, 0); }

}  // namespace orvane_test
