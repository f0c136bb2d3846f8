// SPDX-License-Identifier: MIT
// The window family of exports: thin wrappers over TalvoWindow.
#include <new>

#include "orvane/api/export_result.h"
#include "orvane/api/orvane.h"
#include "orvane/window/talvo_window.h"
#include "orvane/render/layered_translucency.h"

using orvane::Failed;
using orvane::LayeredImage;
using orvane::LowByteSet;
using orvane::TalvoWindow;

namespace {

TalvoWindow* FromHandle(HTALVOWINDOW handle)
{
    return reinterpret_cast<TalvoWindow*>(handle);
}

// A window served by a controller carries it in this property, so that
// OpenTalvoWindowEx can refuse a second one. The system frees the property
// with the window.
constexpr char kControllerProperty[] = "orvane.TalvoWindow";

// Marks `window` as served by `controller`, unless another controller (a
// second one opened by OpenTalvoWindow) has marked it first.
void MarkServed(HWND window, TalvoWindow* controller)
{
    if (window && !GetPropA(window, kControllerProperty))
        SetPropA(window, kControllerProperty, controller);
}

void UnmarkServed(HWND window, const TalvoWindow* controller)
{
    if (window && GetPropA(window, kControllerProperty) == controller)
        RemovePropA(window, kControllerProperty);
}

constexpr DWORD kPathFlags = TALVO_OPEN_LAYERED | TALVO_OPEN_EMULATED;

// The path a controller prefers unless the application chose: layered where
// the screen shows its translucency. Where the system offers no layered
// windows the controller emulates whatever it prefers, and nothing is asked.
bool DefaultPrefersLayered(const TalvoWindow& controller)
{
    return !controller.api.available || LayeredAlphaShowsTranslucent(controller.api);
}

// Runs one of the controller's operations inside a call: a close requested
// meanwhile is carried out at the end of the call, so the controller's
// failure is read before then and becomes the last error after it.
template <typename Operation>
BOOL Answer(TalvoWindow* controller, Operation operation)
{
    bool done;
    DWORD failure;
    {
        TalvoWindow::Call call(controller);
        done = operation();
        failure = controller->failure;
    }
    return done ? TRUE : Failed(failure, FALSE);
}

}  // namespace

extern "C" {

HTALVOWINDOW WINAPI OpenTalvoWindow(HWND window, UINT timerId)
{
    TalvoWindow* controller = new (std::nothrow) TalvoWindow;
    if (!controller) return Failed(ERROR_NOT_ENOUGH_MEMORY, HTALVOWINDOW{nullptr});
    controller->preferLayered = DefaultPrefersLayered(*controller);
    controller->Attach(window, timerId);
    MarkServed(IsWindow(window) ? window : nullptr, controller);
    return reinterpret_cast<HTALVOWINDOW>(controller);
}

HTALVOWINDOW WINAPI OpenTalvoWindowEx(HWND window, UINT timerId, DWORD flags)
{
    if ((flags & ~static_cast<DWORD>(TALVO_OPEN_SUBCLASS | kPathFlags)) || (flags & kPathFlags) == kPathFlags)
        return Failed(ERROR_INVALID_PARAMETER, HTALVOWINDOW{nullptr});
    if (!IsWindow(window)) return Failed(ERROR_INVALID_WINDOW_HANDLE, HTALVOWINDOW{nullptr});
    // Another thread's window cannot be subclassed, nor served from this one.
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return Failed(ERROR_ACCESS_DENIED, HTALVOWINDOW{nullptr});
    // Shape and layering belong to top-level windows; a child would be cut
    // out of its parent, and the system refuses WS_EX_LAYERED on it before
    // Windows 8.
    if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) return Failed(ERROR_INVALID_PARAMETER, HTALVOWINDOW{nullptr});
    // Two controllers would fight over the window's style, region and
    // painting, and closing one would undo the other's work.
    if (GetPropA(window, kControllerProperty)) return Failed(ERROR_ALREADY_EXISTS, HTALVOWINDOW{nullptr});
    TalvoWindow* controller = new (std::nothrow) TalvoWindow;
    if (!controller) return Failed(ERROR_NOT_ENOUGH_MEMORY, HTALVOWINDOW{nullptr});
    if (flags & TALVO_OPEN_SUBCLASS) {
        if (const DWORD failure = controller->subclass.Install(window, controller)) {
            delete controller;
            return Failed(failure, HTALVOWINDOW{nullptr});
        }
        controller->subclassed = true;
    }
    if (flags & kPathFlags)
        controller->preferLayered = (flags & TALVO_OPEN_LAYERED) != 0;
    else
        controller->preferLayered = DefaultPrefersLayered(*controller);
    controller->Attach(window, timerId);
    MarkServed(window, controller);
    return reinterpret_cast<HTALVOWINDOW>(controller);
}

void WINAPI CloseTalvoWindow(HTALVOWINDOW* variable)
{
    if (!variable) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    TalvoWindow* controller = FromHandle(*variable);
    // Null first: what closing sends to the window reaches no controller.
    *variable = nullptr;
    if (!controller) return;
    // A window the controller let go of at WM_NCDESTROY is gone, and so is
    // its property.
    if (!controller->windowGone) UnmarkServed(controller->window, controller);
    controller->Close();
}

BOOL WINAPI UpdateTalvoWindow(HTALVOWINDOW handle, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* result)
{
    // The renderer writes its answer through `result`; without one to write
    // to, the message is simply not handled.
    if (!result) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    *result = 0;
    bool handled = false;
    TalvoWindow* controller = FromHandle(handle);
    // A controller that subclasses the window has seen the message already.
    if (controller && !controller->subclassed) {
        TalvoWindow::Call call(controller);
        controller->HandleMessage(&handled, result, message, wParam, lParam);
    }
    return handled ? TRUE : FALSE;
}

BOOL WINAPI SetLayeredImage(HTALVOWINDOW handle, HTALVOBITMAP image, BOOL perPixelAlpha,
                            COLORREF colourKey, BOOL useColourKey, BYTE alpha)
{
    TalvoWindow* controller = FromHandle(handle);
    if (!controller || !image) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    return Answer(controller, [&] {
        return controller->SetImage(reinterpret_cast<LayeredImage*>(image), LowByteSet(perPixelAlpha),
                                    colourKey, LowByteSet(useColourKey), alpha);
    });
}

BOOL WINAPI UpdateLayeredImageRect(HTALVOWINDOW handle, const RECT* rect)
{
    TalvoWindow* controller = FromHandle(handle);
    if (!controller) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    return Answer(controller, [&] { return controller->UpdateImageRect(rect); });
}

BOOL WINAPI SetTalvoWindowInput(HTALVOWINDOW handle, DWORD flags)
{
    TalvoWindow* controller = FromHandle(handle);
    if (!controller || (flags & ~static_cast<DWORD>(TALVO_INPUT_DRAG | TALVO_INPUT_CLICK_THROUGH)))
        return Failed(ERROR_INVALID_PARAMETER, FALSE);
    return Answer(controller, [&] { return controller->SetInput(flags); });
}

BOOL WINAPI SetTalvoWindowPreferredPath(HTALVOWINDOW handle, DWORD path)
{
    TalvoWindow* controller = FromHandle(handle);
    if (!controller || (path != TALVO_PATH_LAYERED && path != TALVO_PATH_EMULATED))
        return Failed(ERROR_INVALID_PARAMETER, FALSE);
    return Answer(controller, [&] { return controller->SetPreferLayered(path == TALVO_PATH_LAYERED); });
}

DWORD WINAPI GetTalvoWindowPath(HTALVOWINDOW handle)
{
    const TalvoWindow* controller = FromHandle(handle);
    if (!controller) return Failed(ERROR_INVALID_PARAMETER, DWORD{TALVO_PATH_NONE});
    switch (controller->ServingKind()) {
    case orvane::kLayeredRenderer:
        return TALVO_PATH_LAYERED;
    case orvane::kEmulatedRenderer:
        return TALVO_PATH_EMULATED;
    default:
        return TALVO_PATH_NONE;
    }
}

BOOL WINAPI SetTalvoWindowFitToImage(HTALVOWINDOW handle, BOOL fitToImage)
{
    TalvoWindow* controller = FromHandle(handle);
    if (!controller) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    controller->SetFitToImage(LowByteSet(fitToImage));
    return TRUE;
}

}  // extern "C"
