// SPDX-License-Identifier: MIT
// The SSE2 engine: the shared row loop (simd_blend_rows.h) over 128-bit
// vectors, four pixels each. Only these functions are compiled for SSE2
// (target attributes): the rest of the i686 build must run on processors
// without it, so callers check CpuHasSse2 first.
#include "orvane/blend/blend_simd.h"

#if ORVANE_BLEND_SIMD

#include <cstdint>

#define ORVANE_SIMD __attribute__((target("sse2"), always_inline)) inline
// i686 Windows keeps the stack only 4-byte aligned: the loop realigns it for
// its 16-byte spills.
#if defined(__i386__)
#define ORVANE_SIMD_ENTRY __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ORVANE_SIMD_ENTRY __attribute__((target("sse2")))
#endif

#include "orvane/blend/sse2_vectors.h"

namespace orvane {
namespace {
using Sse2 = Sse2BlendVectors;
}  // namespace
}  // namespace orvane

#include "orvane/blend/simd_blend_rows.h"

namespace orvane {

void Sse2PremultipliedOver(const BlendArea& area, uint8_t alpha)
{
    SimdLoop<Sse2, PremultipliedOver>(area, alpha);
}

void Sse2PremultipliedFaded(const BlendArea& area, uint8_t alpha)
{
    SimdLoop<Sse2, PremultipliedFaded>(area, alpha);
}

void Sse2OpaqueFaded(const BlendArea& area, uint8_t alpha)
{
    SimdLoop<Sse2, OpaqueFaded>(area, alpha);
}

}  // namespace orvane

#endif
