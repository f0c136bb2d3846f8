// SPDX-License-Identifier: MIT
// The plain blend loop, one template for all twelve format combinations and
// both paths: the reference every SIMD loop must match. Platform-free.
#pragma once

#include <cstdint>
#include <type_traits>

#include "orvane/blend/blend_formulas.h"
#include "orvane/blend/blend_loop.h"
#include "orvane/image/pixel_view.h"

namespace orvane {

// How a format's pixel is stored: 16-bit words for Rgb565, else 32-bit.
template <int kFormat>
using PixelWord = std::conditional_t<kFormat == Rgb565, uint16_t, uint32_t>;

// A pixel as a colour word: 32-bit pixels as they are (the blends mask the
// alpha byte away), 5-6-5 pixels widened.
inline uint32_t ColourOf(uint32_t pixel)
{
    return pixel;
}
inline uint32_t ColourOf(uint16_t pixel)
{
    return Widen565(pixel);
}

// A colour word in the destination's depth.
template <typename Word>
inline Word Encode(uint32_t colour)
{
    if constexpr (sizeof(Word) == 4) {
        return colour;
    } else {
        return Narrow565(colour);
    }
}

// The loop for destination format kDestination, source kSource, background
// kBackground; kFaded picks the path for alpha below 255. An opaque source at
// full strength does not read the background.
template <int kDestination, int kSource, int kBackground, bool kFaded>
void PlainBlendLoop(const BlendArea& area, [[maybe_unused]] uint8_t alpha)
{
    using DestinationWord = PixelWord<kDestination>;
    using SourceWord = PixelWord<kSource>;
    using BackgroundWord = PixelWord<kBackground>;
    constexpr bool kPremultiplied = kSource == Argb32Premultiplied;
    constexpr bool kReadsBackground = kPremultiplied || kFaded;

    uint8_t* destinationRow = area.destination;
    const uint8_t* sourceRow = area.source;
    const uint8_t* backgroundRow = area.background;
    for (int32_t row = 0; row < area.rows; ++row) {
        uint8_t* d = destinationRow;
        const uint8_t* s = sourceRow;
        const uint8_t* b = backgroundRow;
        for (int32_t column = 0; column < area.columns; ++column) {
            const SourceWord source = LoadPixel<SourceWord>(s);
            DestinationWord out;
            if constexpr (!kReadsBackground) {
                out = ConvertOpaque<DestinationWord>(source);
            } else {
                const uint32_t background = ColourOf(LoadPixel<BackgroundWord>(b));
                uint32_t colour;
                if constexpr (kPremultiplied && !kFaded) {
                    colour = BlendPremultiplied(source, background);
                } else if constexpr (kPremultiplied) {
                    colour = BlendPremultipliedFaded(source, background, alpha);
                } else {
                    colour = BlendOpaqueFaded(ColourOf(source), background, alpha);
                }
                out = Encode<DestinationWord>(colour);
            }
            StorePixel(d, out);
            d += sizeof(DestinationWord);
            s += sizeof(SourceWord);
            if constexpr (kReadsBackground) b += sizeof(BackgroundWord);
        }
        destinationRow += area.destinationStride;
        sourceRow += area.sourceStride;
        backgroundRow += area.backgroundStride;
    }
}

}  // namespace orvane
