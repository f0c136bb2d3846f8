// SPDX-License-Identifier: MIT
#include "orvane/window/talvo_window.h"

#include <windowsx.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "orvane/api/orvane.h"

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
    ApplyClickThrough();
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
    ApplyClickThrough();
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
    if (message == WM_NCHITTEST && dragByImage && !windowGone &&
        ShowsPixelAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
        *result = HTCAPTION;
        *handled = true;
        return;
    }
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

bool TalvoWindow::UpdateImageRect(const RECT* rect)
{
    if (windowGone) {
        failure = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    if (rect && (rect->right < rect->left || rect->bottom < rect->top)) {
        failure = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (!shown_.image || !renderer) {
        failure = ERROR_NOT_FOUND;
        return false;
    }
    const Rect whole = {0, 0, shown_.image->width, shown_.image->height};
    const Rect part = rect ? Intersect(Rect{rect->left, rect->top, rect->right, rect->bottom}, whole) : whole;
    if (part.left == part.right || part.top == part.bottom) return true;
    if (renderer->UpdateRect(part)) return true;
    // Refused: the whole image again, on the emulated path if need be.
    const Shown again = shown_;
    return Show(again);
}

bool TalvoWindow::ShowsPixelAt(int x, int y) const
{
    const LayeredImage* image = shown_.image;
    if (!image || !image->bits) return false;
    RECT w = {0, 0, 0, 0};
    GetWindowRect(window, &w);
    const int64_t ix = static_cast<int64_t>(x) - w.left, iy = static_cast<int64_t>(y) - w.top;
    if (ix < 0 || iy < 0 || ix >= image->width || iy >= image->height) return false;
    // GDI may still be drawing into the image.
    GdiFlush();
    uint32_t pixel;
    std::memcpy(&pixel, image->bits + static_cast<ptrdiff_t>(iy) * image->stride + 4 * static_cast<ptrdiff_t>(ix),
                sizeof pixel);
    if (shown_.perPixelAlpha) return (pixel >> 24) != 0;
    if (!shown_.useColourKey) return true;
    // COLORREF is 0x00BBGGRR, the pixel 0xAARRGGBB.
    const COLORREF key = shown_.colourKey;
    const uint32_t keyPixel = (key & 0xFFu) << 16 | (key & 0xFF00u) | ((key >> 16) & 0xFFu);
    return (pixel & 0x00FFFFFFu) != keyPixel;
}

bool TalvoWindow::SetInput(DWORD flags)
{
    if (windowGone) {
        failure = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    const bool through = (flags & TALVO_INPUT_CLICK_THROUGH) != 0;
    if (through && ServingKind() != kLayeredRenderer) {
        failure = ERROR_NOT_SUPPORTED;
        return false;
    }
    dragByImage = (flags & TALVO_INPUT_DRAG) != 0;
    clickThrough = through;
    ApplyClickThrough();
    return true;
}

void TalvoWindow::ApplyClickThrough()
{
    const bool wanted = clickThrough && renderer && rendererKind == kLayeredRenderer && !windowGone;
    if (wanted == transparentSet_ || !window) return;
    const LONG style = GetWindowLongA(window, GWL_EXSTYLE);
    if (wanted && (style & WS_EX_TRANSPARENT)) return;  // the application's own: not ours to take away
    SetWindowLongA(window, GWL_EXSTYLE, wanted ? (style | WS_EX_TRANSPARENT) : (style & ~WS_EX_TRANSPARENT));
    transparentSet_ = wanted;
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
        transparentSet_ = false;  // goes with the window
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
