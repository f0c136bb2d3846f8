// SPDX-License-Identifier: MIT
#include "tests/support/shown_pixels.h"

#include <cstdlib>
#include <initializer_list>

namespace orvane_test {
namespace {

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Each channel: (background * backgroundWeight + source * sourceWeight) >> 8.
uint32_t Mix(uint32_t source, uint32_t background, uint32_t sourceWeight, uint32_t backgroundWeight)
{
    // No channel is clamped, so the weights must keep every sum below 65536, or it would spill
    // into the next channel.
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= ((Channel(background, shift) * backgroundWeight + Channel(source, shift) * sourceWeight) >> 8) << shift;
    return out;
}

// Each channel: source * sourceWeight / 255 + background * (255 - coverage) / 255, rounded.
uint32_t Blend255(uint32_t source, uint32_t sourceWeight, uint32_t coverage, uint32_t background)
{
    // Adding 127 before dividing by 255 rounds to the nearest value instead of down.
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= ((Channel(source, shift) * sourceWeight + Channel(background, shift) * (255 - coverage) + 127) / 255)
               << shift;
    return out;
}

}  // namespace

bool IsShown(uint32_t pixel, const ShownOptions& o)
{
    // Per-pixel alpha takes precedence: the colour key is then ignored.
    if (o.perPixelAlpha) return (pixel >> 24) != 0;
    // Swaps red and blue to match the pixel layout: a key of 0x000000FF, pure red, becomes
    // 0x00FF0000.
    const uint32_t key = (o.colourKey & 0xFF) << 16 | (o.colourKey & 0xFF00) | (o.colourKey >> 16 & 0xFF);
    return !o.useColourKey || (pixel & 0xFFFFFF) != key;
}

uint32_t EmulatedPixel(uint32_t pixel, uint32_t background, const ShownOptions& o)
{
    const uint32_t a = pixel >> 24;
    // The source is already premultiplied, so only the constant alpha scales it. With alpha 200 an
    // opaque pixel gets weight 201 and leaves the background 255 - (255 * 201 >> 8) = 55, the same
    // weights as without per-pixel alpha.
    if (o.perPixelAlpha)
        return o.alpha == 255 ? Mix(pixel, background, 256, 256 - a)
                              : Mix(pixel, background, o.alpha + 1u, 255 - ((a * (o.alpha + 1u)) >> 8));
    return o.alpha == 255 ? pixel & 0xFFFFFF : Mix(pixel, background, o.alpha + 1u, 255u - o.alpha);
}

uint32_t LayeredPixel(uint32_t pixel, uint32_t background, const ShownOptions& o)
{
    // Coverage is the pixel's alpha scaled by the constant one: 128 with 200 gives 100, leaving
    // the background 155 of 255.
    if (o.perPixelAlpha) return Blend255(pixel, o.alpha, ((pixel >> 24) * o.alpha + 127) / 255, background);
    return Blend255(pixel, o.alpha, o.alpha, background);
}

bool WithinChannels(uint32_t a, uint32_t b, int tolerance)
{
    // Channels are compared as signed values, since an unsigned difference would wrap below zero.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift))) > tolerance)
            return false;
    return true;
}

}  // namespace orvane_test
