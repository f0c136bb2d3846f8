// SPDX-License-Identifier: MIT
// The row loop of blend_before.h over an instruction set's traits, included
// after simd_blend_rows.h (its operations) by one file per instruction set.
#pragma once

#include <cstdint>

#include "orvane/blend/blend_formulas.h"
#include "orvane/blend/blend_loop.h"
#include "orvane/image/pixel_view.h"

namespace orvane::bench {
namespace {

// BeforeBlend gathers three views into one BlendArea and picks the operation from source format
// and alpha; BeforeRows then runs it row by row, whole vectors first and PlainPixels from where
// they stop. Rows and columns come from the destination alone, so source and background must be at
// least as large.
template <typename V, typename Operation>
ORVANE_SIMD_ENTRY void BeforeRows(const BlendArea& area, uint8_t alpha)
{
    const Operation operation(alpha);
    uint8_t* destinationRow = area.destination;
    const uint8_t* sourceRow = area.source;
    const uint8_t* backgroundRow = area.background;
    for (int32_t row = 0; row < area.rows; ++row) {
        int32_t column = 0;
        // Rounds down to whole vectors, which needs kPixels to be a power of two: with 4, 1023
        // columns give 1020 and leave 3 for the tail.
        const int32_t vectorEnd = area.columns & ~(V::kPixels - 1);
        for (; column < vectorEnd; column += V::kPixels) {
            const auto s = V::Load(sourceRow + 4 * column);
            const auto b = V::Load(backgroundRow + 4 * column);
            V::Store(destinationRow + 4 * column, operation(s, b));
        }
        PlainPixels<Operation>(destinationRow, sourceRow, backgroundRow, column, area.columns, alpha);
        // Strides count bytes, not pixels.
        destinationRow += area.destinationStride;
        sourceRow += area.sourceStride;
        backgroundRow += area.backgroundStride;
    }
}

template <typename V>
void BeforeBlend(const PixelView& destination, const PixelView& source, const PixelView& background, uint8_t alpha)
{
    const BlendArea area = {destination.bits, source.bits, background.bits, destination.stride, source.stride,
                            background.stride, destination.height, destination.width};
    // Format is tested before alpha, so Rgb32 takes OpaqueFaded even at 255.
    if (source.format == Rgb32) {
        BeforeRows<V, OpaqueFaded<V>>(area, alpha);
    } else if (alpha == 255) {
        BeforeRows<V, PremultipliedOver<V>>(area, alpha);
    } else {
        BeforeRows<V, PremultipliedFaded<V>>(area, alpha);
    }
}

}  // namespace
}  // namespace orvane::bench
