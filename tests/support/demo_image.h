// SPDX-License-Identifier: MIT
// keldra's image, drawn the way keldra draws it, for tests that show it.
#pragma once

#include <windows.h>

#include "orvane/api/orvane.h"

namespace orvane_test {

// 100 x 100: a white square with a black outline top left, a grey one bottom
// right, the rest as a new image comes (black). Shown with white as the key.
inline HTALVOBITMAP OpenDemoImage()
{
    HTALVOBITMAP image = OpenTalvoBitmap(100, 100);
    HDC dc = GetLayeredImageDeviceContextHandle(image);
    Rectangle(dc, 0, 0, 50, 50);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Rectangle(dc, 50, 50, 100, 100);
    GdiFlush();
    return image;
}

}  // namespace orvane_test
