// SPDX-License-Identifier: MIT
#include "orvane/render/layered_renderer.h"

#include "orvane/render/window_picture.h"

namespace orvane {
namespace {

void SetLayeredStyle(HWND window, bool layered)
{
    const LONG style = GetWindowLongA(window, GWL_EXSTYLE);
    SetWindowLongA(window, GWL_EXSTYLE, layered ? (style | WS_EX_LAYERED) : (style & ~WS_EX_LAYERED));
}

}  // namespace

LayeredRenderer::LayeredRenderer(LayeredApi* api, HWND window, UINT timerId) : api(api)
{
    this->window = window;
    this->timerId = timerId;
    SetLayeredStyle(window, true);
}

LayeredRenderer::~LayeredRenderer()
{
    SetLayeredStyle(window, false);
}

bool LayeredRenderer::SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey,
                               bool useColourKey, BYTE alpha)
{
    if (!image || image->bitsPerPixel != 32) return false;
    return perPixelAlpha ? ShowPerPixel(image, alpha) : ShowWithAttributes(image, colourKey, useColourKey, alpha);
}

bool LayeredRenderer::ShowPerPixel(LayeredImage* shown, BYTE alpha)
{
    // The system takes the pixels from a DC; a heap image has none. (Wine
    // accepts the call without one and shows nothing new.)
    if (!shown->bitmap) return false;
    // Once SetLayeredWindowAttributes has been called on a window, the system
    // refuses UpdateLayeredWindow until WS_EX_LAYERED is cleared and set again.
    if (!perPixelMode) {
        SetLayeredStyle(window, false);
        SetLayeredStyle(window, true);
    }
    perPixelMode = true;

    // A minimised window is sized to the image at its restore, and shown
    // from the image again then.
    const bool iconic = IsIconic(window) != FALSE;
    if (fitToImage && iconic) FitWindowTo(window, shown->width, shown->height);
    SIZE size = {shown->width, shown->height};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    if (!api->updateLayeredWindow(window, nullptr, nullptr, fitToImage && !iconic ? &size : nullptr, shown->dc,
                                  &origin, 0, &blend, ULW_ALPHA))
        return false;
    image = shown;
    uploadAlpha = alpha;
    showAtRestore_ = iconic;
    return true;
}

bool LayeredRenderer::UpdateRect(const Rect& rect)
{
    if (!image) return false;
    const RECT dirty = {rect.left, rect.top, rect.right, rect.bottom};
    if (!perPixelMode) {
        // The image is painted at the client area's corner.
        InvalidateRect(window, &dirty, FALSE);
        return true;
    }
    if (!api->updateLayeredWindowIndirect) return ShowPerPixel(image, uploadAlpha);
    // As ShowPerPixel's upload, with the system told which pixels changed.
    const SIZE size = {image->width, image->height};
    const POINT origin = {0, 0};
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, uploadAlpha, AC_SRC_ALPHA};
    UPDATELAYEREDWINDOWINFO info = {};
    info.cbSize = sizeof info;
    info.psize = fitToImage ? &size : nullptr;
    info.hdcSrc = image->dc;
    info.pptSrc = &origin;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &dirty;
    return api->updateLayeredWindowIndirect(window, &info) != FALSE;
}

bool LayeredRenderer::ShowWithAttributes(LayeredImage* shown, COLORREF colourKey, bool useColourKey, BYTE alpha)
{
    // The system uses the key only with LWA_COLORKEY; it is passed along regardless.
    DWORD flags = LWA_ALPHA;
    if (useColourKey) flags = alpha == 255 ? LWA_COLORKEY : (LWA_COLORKEY | LWA_ALPHA);
    // Refused: nothing else changes, the window keeps what it showed.
    if (!api->setLayeredWindowAttributes(window, colourKey, alpha, flags)) return false;
    perPixelMode = false;
    showAtRestore_ = false;
    image = shown;

    if (fitToImage) FitWindowTo(window, image->width, image->height);
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

bool LayeredRenderer::HandleMessage(LRESULT* result, UINT message, WPARAM, LPARAM)
{
    if (perPixelMode) {
        if (message == WM_WINDOWPOSCHANGED && showAtRestore_ && image && !IsIconic(window)) {
            showAtRestore_ = false;
            SIZE size = {image->width, image->height};
            POINT origin = {0, 0};
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, uploadAlpha, AC_SRC_ALPHA};
            api->updateLayeredWindow(window, nullptr, nullptr, fitToImage ? &size : nullptr, image->dc, &origin, 0,
                                     &blend, ULW_ALPHA);
        }
        return false;
    }
    switch (message) {
    case WM_PAINT:
        Paint();
        *result = 0;
        return true;
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    default:
        return false;
    }
}

void LayeredRenderer::Paint()
{
    const WindowCornerPaint paint(window);
    if (paint.dc() && image) DrawImagePart(paint.dc(), *image, Intersect(paint.area, Rect{0, 0, image->width, image->height}));
}

}  // namespace orvane
