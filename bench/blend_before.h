// SPDX-License-Identifier: MIT
// The loop the SIMD engines ran on areas in the cache before they took
// their present form, kept for the benchmarks' "before" figures: one vector
// a step with ordinary stores, no prefetching, the row's tail in plain
// pixels. Same views and origins only (whole frames).
#pragma once

#include <cstdint>

#include "orvane/blend/blend_engine.h"
#include "orvane/image/pixel_view.h"

namespace orvane::bench {

using BeforeLoop = void (*)(const PixelView& destination, const PixelView& source, const PixelView& background,
                            uint8_t alpha);

// The engine's loop as it was; null for the plain engine or one this
// processor cannot run.
BeforeLoop BeforeLoopOf(BlendEngine engine);

}  // namespace orvane::bench
