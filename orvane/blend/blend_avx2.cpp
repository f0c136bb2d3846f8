// SPDX-License-Identifier: MIT
// The AVX2 engine: the shared row loop (simd_blend_rows.h) over 256-bit
// vectors, eight pixels each. Only these functions are compiled for AVX2
// (target attributes); callers check CpuHasAvx2 first, which also asks
// whether the system saves the 256-bit registers.
#include "orvane/blend/blend_simd.h"

#if ORVANE_BLEND_SIMD

#include <cstdint>

#define ORVANE_SIMD __attribute__((target("avx2"), always_inline)) inline
// i686 Windows keeps the stack only 4-byte aligned: the loop realigns it for
// its 32-byte spills.
#if defined(__i386__)
#define ORVANE_SIMD_ENTRY __attribute__((target("avx2"), force_align_arg_pointer))
#else
#define ORVANE_SIMD_ENTRY __attribute__((target("avx2")))
#endif

#include "orvane/blend/avx2_vectors.h"

namespace orvane {
namespace {
using Avx2 = Avx2BlendVectors;
}  // namespace
}  // namespace orvane

#include "orvane/blend/simd_blend_rows.h"

namespace orvane {

void Avx2PremultipliedOver(const BlendArea& area, uint8_t alpha)
{
    SimdLoop<Avx2, PremultipliedOver>(area, alpha);
}

void Avx2PremultipliedFaded(const BlendArea& area, uint8_t alpha)
{
    SimdLoop<Avx2, PremultipliedFaded>(area, alpha);
}

void Avx2OpaqueFaded(const BlendArea& area, uint8_t alpha)
{
    SimdLoop<Avx2, OpaqueFaded>(area, alpha);
}

}  // namespace orvane

#endif
