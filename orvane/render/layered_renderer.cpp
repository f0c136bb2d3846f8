#include "orvane/render/layered_renderer.h"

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

    SIZE size = {shown->width, shown->height};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    if (!api->updateLayeredWindow(window, nullptr, nullptr, fitToImage ? &size : nullptr, shown->dc, &origin, 0,
                                  &blend, ULW_ALPHA))
        return false;
    image = shown;
    uploadAlpha = alpha;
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
    image = shown;

    if (fitToImage)
        SetWindowPos(window, nullptr, 0, 0, image->width, image->height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

bool LayeredRenderer::HandleMessage(LRESULT* result, UINT message, WPARAM, LPARAM)
{
    if (perPixelMode) return false;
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
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    // An image without a DIB section has no DC to copy from.
    if (target && image && image->bitmap)
        BitBlt(target, 0, 0, image->width, image->height, image->dc, 0, 0, SRCCOPY);
    EndPaint(window, &paint);
}

}  // namespace orvane
