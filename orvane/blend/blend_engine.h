// SPDX-License-Identifier: MIT
// The blend engines: the plain loops, which are the reference, and the SIMD
// loops the processor may offer for the three cases the compositor uses.
// PixelView::Blend runs the fastest engine available; the tests run each one.
#pragma once

#include <cstdint>

#include "orvane/image/pixel_view.h"

namespace orvane {

enum class BlendEngine {
    Plain,  // portable C++, every format combination
    Sse2,   // SSE2 loops for premultiplied or Rgb32 sources over 32-bit backgrounds
    Avx2,   // the same with 256-bit vectors
};

// "plain", "sse2" or "avx2", for reports.
inline const char* BlendEngineName(BlendEngine engine)
{
    switch (engine) {
    case BlendEngine::Plain: return "plain";
    case BlendEngine::Sse2: return "sse2";
    case BlendEngine::Avx2: return "avx2";
    }
    return "?";
}

// True when this processor (and, for AVX2, the operating system) can run it.
bool BlendEngineAvailable(BlendEngine engine);

// The widest available engine, found once by asking the processor.
BlendEngine FastestBlendEngine();

// PixelView::Blend with a chosen engine. False, with nothing read or written,
// for a format code outside 0..2 or an engine this processor cannot run.
bool BlendWith(BlendEngine engine, const PixelView& destination, const PixelView& source,
               const PixelPoint& sourceOrigin, const PixelView& background,
               const PixelPoint& backgroundOrigin, uint8_t alpha);

}  // namespace orvane
