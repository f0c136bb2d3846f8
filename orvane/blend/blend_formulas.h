// SPDX-License-Identifier: MIT
// The per-pixel blend operations: one source pixel over one background pixel,
// with the source's premultiplied alpha, a constant alpha, or both.
// Integer masks, multiplications, additions and shifts only; no branch, no
// table, no division. Platform-free. Depends on nothing but <cstdint>.
//
// Pixels: 32-bit words 0xAARRGGBB and 16-bit 5-6-5 words (red 0xF800, green
// 0x07E0, blue 0x001F). Every blend returns a colour word 0x00RRGGBB.
#pragma once

#include <cstdint>

namespace orvane {

// A 5-6-5 pixel as a colour word: red * 8, green * 4, blue * 8, each field in
// the top bits of its byte. Widen565(0xFFFF) is 0x00F8FCF8, not white.
constexpr uint32_t Widen565(uint32_t p)
{
    return ((p & 0xF800u) << 8) | ((p & 0x07E0u) << 5) | ((p & 0x001Fu) << 3);
}

// A colour word as a 5-6-5 pixel: red / 8, green / 4, blue / 8, truncated
// (the top 5, 6 and 5 bits of each byte); the alpha byte is ignored.
constexpr uint16_t Narrow565(uint32_t c)
{
    return static_cast<uint16_t>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu));
}

// Each channel: (b * backgroundWeight + s * sourceWeight) / 256, truncated;
// alpha bytes of both inputs ignored, the result's alpha byte 0.
// Red and blue share one multiplication, each in its own 16-bit lane. With
// colour bytes above the alpha byte (malformed premultiplied pixels) the blue
// lane's sum can pass 16 bits: the carry lands in red's discarded low byte
// and bits above 31 are lost, exactly as this word arithmetic does it.
constexpr uint32_t MixColour(uint32_t s, uint32_t b, uint32_t sourceWeight, uint32_t backgroundWeight)
{
    const uint32_t rb = (b & 0x00FF00FFu) * backgroundWeight + (s & 0x00FF00FFu) * sourceWeight;
    const uint32_t g = (b & 0x0000FF00u) * backgroundWeight + (s & 0x0000FF00u) * sourceWeight;
    return ((rb >> 8) & 0x00FF00FFu) | ((g >> 8) & 0x0000FF00u);
}

// Premultiplied over, constant alpha 255: per channel s + b * (256 - A) / 256.
constexpr uint32_t BlendPremultiplied(uint32_t source, uint32_t background)
{
    return MixColour(source, background, 256u, 256u - (source >> 24));
}

// Premultiplied over, constant alpha below 255: the source's alpha scaled to
// A' = A * (alpha + 1) / 256, the colour weighted alpha + 1, the background
// 255 - A'.
constexpr uint32_t BlendPremultipliedFaded(uint32_t source, uint32_t background, uint8_t alpha)
{
    const uint32_t sourceWeight = alpha + 1u;
    const uint32_t scaledAlpha = ((source >> 24) * sourceWeight) >> 8;
    return MixColour(source, background, sourceWeight, 255u - scaledAlpha);
}

// Opaque source, constant alpha below 255: weights alpha + 1 and 255 - alpha,
// which add up to the 256 the shift divides by.
constexpr uint32_t BlendOpaqueFaded(uint32_t source, uint32_t background, uint8_t alpha)
{
    return MixColour(source, background, alpha + 1u, 255u - alpha);
}

// Opaque source at constant alpha 255, so the background is not needed: the
// source pixel in the destination's depth, DestinationWord being uint32_t
// (colour word) or uint16_t (5-6-5).
template <typename DestinationWord>
constexpr DestinationWord ConvertOpaque(uint32_t rgb32Source)
{
    static_assert(sizeof(DestinationWord) == 4 || sizeof(DestinationWord) == 2, "32 or 16 bits");
    if constexpr (sizeof(DestinationWord) == 4) {
        return rgb32Source & 0x00FFFFFFu;
    } else {
        return Narrow565(rgb32Source);
    }
}

template <typename DestinationWord>
constexpr DestinationWord ConvertOpaque(uint16_t rgb565Source)
{
    static_assert(sizeof(DestinationWord) == 4 || sizeof(DestinationWord) == 2, "32 or 16 bits");
    if constexpr (sizeof(DestinationWord) == 4) {
        return Widen565(rgb565Source);
    } else {
        return rgb565Source;
    }
}

}  // namespace orvane
