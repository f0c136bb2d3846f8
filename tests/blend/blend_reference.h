// SPDX-License-Identifier: MIT
// A slow reference for the blend: every pixel channel by channel, with plain
// arithmetic, and every destination pixel tested against the placed source
// and background rectangles one by one. It shares no code with the library.
#pragma once

#include <cstdint>

#include "orvane/image/pixel_view.h"

namespace orvane_test {

using orvane::PixelFormat;
using orvane::PixelPoint;
using orvane::PixelView;

// The destination pixel (a 32-bit colour word or a 5-6-5 word) for one
// source pixel s over one background pixel b in the given formats. Formats
// must be 0, 1 or 2.
uint32_t ReferencePixel(PixelFormat destination, PixelFormat source, PixelFormat background, uint32_t s,
                        uint32_t b, uint8_t alpha);

// Blends into `destination` like PixelView::Blend; false, with nothing
// written, for an unknown format code.
bool ReferenceBlend(const PixelView& destination, const PixelView& source, const PixelPoint& sourceOrigin,
                    const PixelView& background, const PixelPoint& backgroundOrigin, uint8_t alpha);

}  // namespace orvane_test
