// SPDX-License-Identifier: MIT
// The plain premultiply and alpha loops, and the choice of engine.
#include "orvane/blend/premultiply.h"

#include "orvane/blend/blend_loop.h"

namespace orvane {

// Works in place and must run once per picture: a second pass would scale the colours by alpha
// again. For example, 0x80FF4000 becomes 0x80802000.
void PremultiplyPlain(const PixelRows& area)
{
    uint8_t* row = area.first;
    for (int32_t y = 0; y < area.rows; ++y, row += area.stride) {
        for (int32_t x = 0; x < area.columns; ++x) {
            StorePixel(row + 4 * x, PremultiplyPixel(LoadPixel<uint32_t>(row + 4 * x)));
        }
    }
}

bool PremultiplyWith(BlendEngine engine, const PixelRows& area)
{
    // Must precede the switch, since the SIMD loops execute instructions the processor may lack.
    if (!BlendEngineAvailable(engine)) return false;
    switch (engine) {
#if defined(__i386__) || defined(__x86_64__)
    case BlendEngine::Avx2: PremultiplyAvx2(area); break;
    case BlendEngine::Sse2: PremultiplySse2(area); break;
#endif
    default: PremultiplyPlain(area); break;
    }
    return true;
}

void Premultiply(const PixelRows& area)
{
    // The result can be dropped: FastestBlendEngine returns only engines that pass the
    // availability check.
    PremultiplyWith(FastestBlendEngine(), area);
}

void FillAlpha(const PixelRows& area, uint8_t alpha)
{
    uint8_t* row = area.first;
    for (int32_t y = 0; y < area.rows; ++y, row += area.stride) {
        // Byte 3 is the top byte of a little-endian 0xAARRGGBB word.
        for (int32_t x = 0; x < area.columns; ++x) row[4 * x + 3] = alpha;
    }
}

}  // namespace orvane
