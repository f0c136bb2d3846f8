// SPDX-License-Identifier: MIT
// Where an image goes on its window, the same for both renderers: its first
// pixel at the top-left corner of the window rectangle (GetWindowRect), not
// of the client area, so that a framed window shows through its client area
// the image pixels that lie there. Also the one way both renderers size a
// window to its image, and draw an image with or without a DIB section.
#pragma once

#include <windows.h>

#include "orvane/image/layered_image.h"
#include "orvane/image/rect.h"

namespace orvane {

// WM_PAINT in window coordinates: BeginPaint, then the DC's logical (0, 0)
// set at the window rectangle's corner; `area` is what the system asks to
// be painted, in those coordinates. The destructor puts the DC's origin back
// (a class DC or an own DC keeps it from one paint to the next) and ends the
// paint.
class WindowCornerPaint {
public:
    explicit WindowCornerPaint(HWND window);
    ~WindowCornerPaint();
    WindowCornerPaint(const WindowCornerPaint&) = delete;
    WindowCornerPaint& operator=(const WindowCornerPaint&) = delete;

    HDC dc() const { return paint_.hdc; }
    Rect area = {0, 0, 0, 0};

private:
    HWND window_;
    PAINTSTRUCT paint_;
    POINT origin_ = {0, 0};
};

// Copies the part `part` (image coordinates, already within the image) of
// `image` to the same place of `target`: from the image's DC, or from its
// pixels when the system gave it no DIB section.
void DrawImagePart(HDC target, const LayeredImage& image, const Rect& part);

// Sizes the window rectangle to width x height, its corner staying. A
// minimised window keeps its icon: the size it is restored to changes.
// True when the window rectangle itself was changed.
bool FitWindowTo(HWND window, int width, int height);

}  // namespace orvane
