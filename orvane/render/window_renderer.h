// SPDX-License-Identifier: MIT
// WindowRenderer: what the window controller asks of a renderer. Two kinds
// exist: the layered renderer (the system composes the window) and the
// emulated renderer (the library composes it over a capture of the screen).
#pragma once

#include <windows.h>

#include "orvane/image/layered_image.h"
#include "orvane/image/rect.h"

namespace orvane {

class WindowRenderer {
public:
    WindowRenderer() = default;
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    virtual ~WindowRenderer() = default;

    // Shows `image` with these options; false when it cannot. On success the
    // renderer borrows the image until it is given another or destroyed.
    //   perPixelAlpha: the image's own (premultiplied) alpha, faded by `alpha`;
    //   else useColourKey: pixels equal to `colourKey` (0x00BBGGRR) vanish,
    //   the rest show at `alpha`; else the whole image shows at `alpha`.
    virtual bool SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey,
                          bool useColourKey, BYTE alpha) = 0;

    // Shows again the part `rect` of the image last shown, with its options:
    // only these pixels changed. `rect` lies on the image and is not empty;
    // an image has been shown. False when the system refused the update
    // (the caller then shows the whole image again).
    virtual bool UpdateRect(const Rect& rect) = 0;

    // Offered every message of the window. True when handled; the window
    // procedure then returns *result.
    virtual bool HandleMessage(LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam);

    // Renews whatever the renderer shows behind the window.
    virtual void Refresh() {}

    HWND window = nullptr;   // the application's window; not owned
    UINT timerId = 0;        // reserved for the renderer on `window`
    bool fitToImage = false; // size the window to each image
    WindowRenderer* nextRetired = nullptr;  // the controller's list of renderers to delete
    // The controller let go of this renderer while one of its own calls was
    // still running (a message it sent reached the application): that call
    // leaves the window alone from then on.
    bool letGo = false;
};

inline bool WindowRenderer::HandleMessage(LRESULT*, UINT, WPARAM, LPARAM)
{
    return false;
}

}  // namespace orvane
