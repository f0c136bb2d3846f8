// SPDX-License-Identifier: MIT
// PixelView and PixelFormat: how the pixel code (blending, region scan) sees
// an image. Platform-free: no <windows.h>, builds on the host too.
#pragma once

#include <cstdint>

namespace orvane {

// Format codes as stored in a view; consumers refuse any other value.
enum PixelFormat : int32_t {
    Argb32Premultiplied = 0,  // 0xAARRGGBB, colour premultiplied by alpha
    Rgb32 = 1,                // 0xAARRGGBB, alpha byte ignored (opaque)
    Rgb565 = 2,               // 16-bit 5-6-5 words
};

// A point in destination coordinates; the Windows code fills it from POINT.
struct PixelPoint {
    int32_t x;
    int32_t y;
};

// A non-owning view of pixel memory: top-down rows `stride` bytes apart.
// Valid while the memory it points to lives.
struct PixelView {
    int32_t width;
    int32_t height;
    int32_t stride;
    uint8_t* bits;
    PixelFormat format;

    // Composes `source` over `background` into this view where the three
    // overlap; origins are in this view's coordinates. False, with nothing
    // read or written, when any format code is outside 0..2.
    bool Blend(const PixelView& source, const PixelPoint& sourceOrigin,
               const PixelView& background, const PixelPoint& backgroundOrigin,
               uint8_t alpha) const;
};

}  // namespace orvane
