// What a window shown by orvane must look like on the screen, on either path,
// and a count of the GDI objects a test leaves behind. Shared by the tests of
// the path choice and of the subclassing controller.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>

#include "orvane/api/orvane.h"

namespace orvane_test {

// The options of SetLayeredImage.
struct ShownOptions {
    bool perPixelAlpha;
    COLORREF colourKey;  // 0x00BBGGRR
    bool useColourKey;
    BYTE alpha;
};

// What the screen shows at (x, y) without the test window, 0x00RRGGBB.
using Behind = std::function<uint32_t(int x, int y)>;

// Waits until the screen over the window's rectangle and a margin around it
// shows `image` at the window's top-left corner composed over `behind`:
// exactly by the library's own blend on TALVO_PATH_EMULATED, within 3 per
// channel of a plain blend on TALVO_PATH_LAYERED (the system rounds its own
// way). Window pixels beyond the image must show `beyond`, when given.
::testing::AssertionResult ScreenShowsImage(HWND window, DWORD path, HTALVOBITMAP image, const ShownOptions& options,
                                            const Behind& behind, const Behind& beyond = nullptr);

// GDI objects the process can still create: a fall in it between two quiet
// moments is a leak. (GetGuiResources is a stub under Wine.)
int FreeGdiHandles();

// Four bands of width / 4 columns each, `height` rows. Alpha bands:
// premultiplied, opaque, half, quarter and fully transparent, each with its
// own colour. Keyed bands: white (the key below), two colours and black.
HTALVOBITMAP OpenAlphaBands(int width, int height);
HTALVOBITMAP OpenKeyedBands(int width, int height);
constexpr COLORREF kBandKey = 0x00FFFFFF;

}  // namespace orvane_test
