// SPDX-License-Identifier: MIT
// The "before" loop of blend_before.h compiled for SSE2.
#if defined(__i386__) || defined(__x86_64__)

#define ORVANE_SIMD __attribute__((target("sse2"), always_inline)) inline
// i686 Windows keeps the stack only 4-byte aligned: realign for 16-byte spills.
#if defined(__i386__)
#define ORVANE_SIMD_ENTRY __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ORVANE_SIMD_ENTRY __attribute__((target("sse2")))
#endif

#include "orvane/blend/sse2_vectors.h"
#include "orvane/blend/simd_blend_rows.h"
#include "blend_before_rows.h"

namespace orvane::bench {

void Sse2BeforeBlend(const PixelView& destination, const PixelView& source, const PixelView& background,
                     uint8_t alpha)
{
    BeforeBlend<Sse2BlendVectors>(destination, source, background, alpha);
}

}  // namespace orvane::bench

#endif
