// SPDX-License-Identifier: MIT
// LayeredRenderer: the window is a system layered window. Per-pixel alpha goes
// to the system in one UpdateLayeredWindow call (the system keeps its own copy
// of the pixels); a colour key and constant alpha go through
// SetLayeredWindowAttributes, and the window paints the image itself.
// Depends on LayeredApi for both calls; the controller keeps it alive.
#pragma once

#include <windows.h>

#include "orvane/image/layered_image.h"
#include "orvane/render/layered_api.h"
#include "orvane/render/window_renderer.h"

namespace orvane {

class LayeredRenderer : public WindowRenderer {
public:
    // Adds WS_EX_LAYERED to the window's extended style, nothing else.
    // `api` must offer both entry points and outlive the renderer.
    LayeredRenderer(LayeredApi* api, HWND window, UINT timerId);
    // Takes WS_EX_LAYERED away again; the other style bits stay.
    ~LayeredRenderer() override;

    // False, changing nothing, for an image that is not 32 bits per pixel.
    // False also when the system refuses UpdateLayeredWindow or
    // SetLayeredWindowAttributes, and for per-pixel alpha from an image
    // without a DIB section; the image is then not taken.
    bool SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey, bool useColourKey,
                  BYTE alpha) override;

    // Per-pixel mode: UpdateLayeredWindowIndirect with `rect` as the dirty
    // rectangle where the system has it, else the whole image again through
    // UpdateLayeredWindow. Attribute mode: `rect` is invalidated, and the
    // window paints it. False when the system refuses the upload.
    bool UpdateRect(const Rect& rect) override;

    // Only in attribute mode: WM_PAINT copies the image from the window
    // rectangle's corner (result 0), WM_ERASEBKGND erases nothing (result
    // 1). Everything else: false. In per-pixel mode, a window restored after
    // an image came while it was minimised gets that image again.
    bool HandleMessage(LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam) override;

    LayeredApi* api;
    LayeredImage* image = nullptr;  // last image the system accepted; borrowed
    bool perPixelMode = true;       // the system composes from the alpha channel
    BYTE uploadAlpha = 255;         // the constant alpha of the last per-pixel upload

private:
    bool ShowPerPixel(LayeredImage* shown, BYTE alpha);
    bool ShowWithAttributes(LayeredImage* shown, COLORREF colourKey, bool useColourKey, BYTE alpha);
    void Paint();

    bool showAtRestore_ = false;   // given while minimised: shown again at the restore
};

}  // namespace orvane
