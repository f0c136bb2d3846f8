// SPDX-License-Identifier: MIT
// Straight alpha made premultiplied, in place, and the alpha byte set over an
// area: for pictures decoded from files (straight alpha) and pictures drawn
// with GDI (alpha bytes left 0). Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/blend/blend_engine.h"

namespace orvane {

// One channel: c * a / 255 rounded to nearest, exactly (c * a + 127) / 255.
// No tie can occur: c * a / 255 = k + 1/2 would make 2 c a an odd multiple
// of 255.
constexpr uint32_t PremultiplyChannel(uint32_t c, uint32_t a)
{
    return (c * a + 127) / 255;
}

// One 32-bit pixel 0xAARRGGBB: each colour byte premultiplied by A, A kept.
constexpr uint32_t PremultiplyPixel(uint32_t p)
{
    const uint32_t a = p >> 24;
    return a << 24 | PremultiplyChannel((p >> 16) & 0xFF, a) << 16 |
           PremultiplyChannel((p >> 8) & 0xFF, a) << 8 | PremultiplyChannel(p & 0xFF, a);
}

// Rows of 32-bit pixels: the first pixel of the top row, the bytes from one
// row to the next, and the extent; rows and columns >= 0.
struct PixelRows {
    uint8_t* first;
    ptrdiff_t stride;
    int32_t rows;
    int32_t columns;
};

// PremultiplyPixel on every pixel of `area`, with the fastest engine the
// processor offers. Every engine gives the same bytes.
void Premultiply(const PixelRows& area);

// The same with a chosen engine; false, nothing touched, for an engine this
// processor cannot run.
bool PremultiplyWith(BlendEngine engine, const PixelRows& area);

// Sets the alpha byte of every pixel of `area` to `alpha`; colour untouched.
void FillAlpha(const PixelRows& area, uint8_t alpha);

// The loops behind PremultiplyWith. The SIMD ones only after
// BlendEngineAvailable said yes: the i686 build does not assume SSE2.
void PremultiplyPlain(const PixelRows& area);
#if defined(__i386__) || defined(__x86_64__)
void PremultiplySse2(const PixelRows& area);
void PremultiplyAvx2(const PixelRows& area);
#endif

}  // namespace orvane
