#include "orvane/api/talvo_window.h"

#include <new>

#include "orvane/render/emulated_renderer.h"
#include "orvane/render/layered_renderer.h"

namespace orvane {

TalvoWindow::TalvoWindow() = default;

TalvoWindow::~TalvoWindow()
{
    // Out of the window's chain first: the undoing below sends messages.
    subclass.Remove(false);
    // `api` is a member, so it is released only after this: the layered
    // renderer may call through it until it is gone. Messages its undoing
    // sends find no renderer.
    DropRenderer();
    DeleteRetired();
}

void TalvoWindow::DropRenderer()
{
    WindowRenderer* ending = renderer;
    renderer = nullptr;
    if (!ending) return;
    // Inside a nested call the renderer may still be running further up the
    // stack (its own SetWindowPos or MoveWindow sent the message that led
    // here): it waits until the outermost call returns.
    if (depth_ > 1) {
        ending->letGo = true;
        ending->nextRetired = retired_;
        retired_ = ending;
        return;
    }
    delete ending;
}

void TalvoWindow::DeleteRetired()
{
    while (WindowRenderer* ending = retired_) {
        retired_ = ending->nextRetired;
        delete ending;
    }
}

void TalvoWindow::Close()
{
    if (depth_ == 0) {
        delete this;
        return;
    }
    closeRequested_ = true;
}

TalvoWindow::Call::Call(TalvoWindow* controller) : controller_(controller)
{
    ++controller_->depth_;
}

TalvoWindow::Call::~Call()
{
    if (--controller_->depth_ != 0) return;
    // Held for the deletes: what they send to the window may call in again.
    ++controller_->depth_;
    controller_->DeleteRetired();
    --controller_->depth_;
    if (controller_->closeRequested_) delete controller_;
}

bool TalvoWindow::Attach(HWND window, UINT timerId)
{
    this->window = window;
    this->timerId = timerId;
    EnsureRenderer();
    return true;
}

int32_t TalvoWindow::WantedKind() const
{
    return preferLayered && api.available && !layeredRefused ? kLayeredRenderer : kEmulatedRenderer;
}

int32_t TalvoWindow::ServingKind() const
{
    return renderer ? rendererKind : -1;
}

WindowRenderer* TalvoWindow::EnsureRenderer()
{
    const int32_t wanted = WantedKind();
    if (renderer && rendererKind == wanted) return renderer;

    // Null while one renderer goes and the next is made: the messages both
    // send reach neither.
    DropRenderer();
    renderer = CreateRenderer(wanted);
    if (renderer) renderer->fitToImage = fitToImage;
    // Recorded also after a failure: the null renderer makes the next call try again.
    rendererKind = wanted;
    return renderer;
}

WindowRenderer* TalvoWindow::CreateRenderer(int32_t kind)
{
    switch (kind) {
    case kLayeredRenderer:
        return new (std::nothrow) LayeredRenderer(&api, window, timerId);
    default:
        return new (std::nothrow) EmulatedRenderer(window, timerId);
    }
}

void TalvoWindow::HandleMessage(bool* handled, LRESULT* result, UINT message, WPARAM wParam,
                                LPARAM lParam)
{
    *handled = renderer ? renderer->HandleMessage(result, message, wParam, lParam) : false;
}

bool TalvoWindow::SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey,
                           bool useColourKey, BYTE alpha)
{
    // Gone without the controller's knowledge when it does not take the
    // window's messages itself.
    if (windowGone || !IsWindow(window)) {
        failure = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    // An image without pixels would shrink the window to nothing.
    if (!image || image->bitsPerPixel != 32 || image->width <= 0 || image->height <= 0) {
        failure = ERROR_INVALID_PARAMETER;
        return false;
    }
    return Show(Shown{image, perPixelAlpha, colourKey, useColourKey, alpha});
}

bool TalvoWindow::Show(const Shown& shown)
{
    if (ShowOn(EnsureRenderer(), shown)) return true;
    if (!renderer || rendererKind != kLayeredRenderer) return false;
    // The system offers layered windows but refused this one (a remote
    // session, some drivers and window managers do): emulate from now on.
    layeredRefused = true;
    return ShowOn(EnsureRenderer(), shown);
}

bool TalvoWindow::ShowOn(WindowRenderer* current, const Shown& shown)
{
    shown_.image = nullptr;
    if (!current) {
        failure = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    if (!current->SetImage(shown.image, shown.perPixelAlpha, shown.colourKey, shown.useColourKey,
                           shown.alpha)) {
        // The image was checked: the emulated renderer refuses only when the
        // shape cannot be built for want of memory.
        failure = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    shown_ = shown;
    return true;
}

bool TalvoWindow::SetPreferLayered(bool prefer)
{
    preferLayered = prefer;
    // Asked for again, the layered path gets another try.
    if (prefer) layeredRefused = false;
    if (!shown_.image || ServingKind() == WantedKind()) return true;
    const Shown again = shown_;
    return Show(again);
}

void TalvoWindow::SetFitToImage(bool fit)
{
    fitToImage = fit;
    if (renderer) renderer->fitToImage = fit;
}

LRESULT TalvoWindow::SubclassedMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      const NextProcedure& next)
{
    if (message == WM_NCDESTROY) {
        Call call(this);
        subclass.Remove(true);
        DropRenderer();
        shown_.image = nullptr;
        windowGone = true;
    } else {
        bool handled = false;
        LRESULT result = 0;
        {
            Call call(this);
            HandleMessage(&handled, &result, message, wParam, lParam);
        }
        if (handled) return result;
    }
    // The controller may be gone from here on (closed while the message ran).
    return next.Call(hwnd, message, wParam, lParam);
}

}  // namespace orvane
