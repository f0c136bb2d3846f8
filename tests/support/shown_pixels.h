// SPDX-License-Identifier: MIT
// What a pixel of an image looks like on the screen once the library shows
// it with the options of SetLayeredImage, over a known background pixel:
// the expected values of the screen tests.
//
//   const ShownOptions o = {true, 0, false, 200};   per-pixel alpha, constant 200
//   IsShown(pixel, o)                 in the window's shape (alpha not 0, not the key)
//   EmulatedPixel(pixel, behind, o)   the emulated path: the library's blend, exactly
//   LayeredPixel(pixel, behind, o)    the layered path: a plain blend; the system
//                                     rounds its own way, compare WithinChannels(.., 3)
//
// Pixels are 0xAARRGGBB (premultiplied for per-pixel alpha); results 0x00RRGGBB.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvane_test {

// The options of SetLayeredImage.
struct ShownOptions {
    bool perPixelAlpha;
    COLORREF colourKey;  // 0x00BBGGRR
    bool useColourKey;
    BYTE alpha;
};

bool IsShown(uint32_t pixel, const ShownOptions& options);
uint32_t EmulatedPixel(uint32_t pixel, uint32_t background, const ShownOptions& options);
uint32_t LayeredPixel(uint32_t pixel, uint32_t background, const ShownOptions& options);

// Whether every colour channel of a and b differs by `tolerance` at most.
bool WithinChannels(uint32_t a, uint32_t b, int tolerance);

}  // namespace orvane_test
