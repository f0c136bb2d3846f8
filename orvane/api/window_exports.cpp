// The window family of exports: thin wrappers over TalvoWindow.
#include <new>

#include "orvane/api/orvane.h"
#include "orvane/api/talvo_window.h"

using orvane::LayeredImage;
using orvane::TalvoWindow;

namespace {

TalvoWindow* FromHandle(HTALVOWINDOW handle)
{
    return reinterpret_cast<TalvoWindow*>(handle);
}

// Boolean parameters arrive in 32-bit slots of which only the low byte counts.
bool LowByteSet(BOOL value)
{
    return (static_cast<unsigned>(value) & 0xFFu) != 0;
}

}  // namespace

extern "C" {

HTALVOWINDOW WINAPI OpenTalvoWindow(HWND window, UINT timerId)
{
    TalvoWindow* controller = new (std::nothrow) TalvoWindow;
    if (!controller) return nullptr;
    controller->Attach(window, timerId);
    return reinterpret_cast<HTALVOWINDOW>(controller);
}

void WINAPI CloseTalvoWindow(HTALVOWINDOW* variable)
{
    if (!variable) return;
    TalvoWindow* controller = FromHandle(*variable);
    // Null first: what closing sends to the window reaches no controller.
    *variable = nullptr;
    if (controller) controller->Close();
}

BOOL WINAPI UpdateTalvoWindow(HTALVOWINDOW handle, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* result)
{
    // The renderer writes its answer through `result`; without one to write
    // to, the message is simply not handled.
    if (!result) return FALSE;
    *result = 0;
    bool handled = false;
    if (TalvoWindow* controller = FromHandle(handle)) {
        TalvoWindow::Call call(controller);
        controller->HandleMessage(&handled, result, message, wParam, lParam);
    }
    return handled ? TRUE : FALSE;
}

BOOL WINAPI SetLayeredImage(HTALVOWINDOW handle, HTALVOBITMAP image, BOOL perPixelAlpha,
                            COLORREF colourKey, BOOL useColourKey, BYTE alpha)
{
    TalvoWindow* controller = FromHandle(handle);
    if (!controller || !image) return FALSE;
    TalvoWindow::Call call(controller);
    const bool shown = controller->SetImage(reinterpret_cast<LayeredImage*>(image),
                                            LowByteSet(perPixelAlpha), colourKey,
                                            LowByteSet(useColourKey), alpha);
    return shown ? TRUE : FALSE;
}

}  // extern "C"
