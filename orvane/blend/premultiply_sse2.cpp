// SPDX-License-Identifier: MIT
// Premultiply with SSE2: the shared row loop (simd_premultiply_rows.h) over
// 128-bit vectors, four pixels each. Only these functions are compiled for
// SSE2 (target attributes): the rest of the i686 build must run on processors
// without it, so callers check that the processor has it first.
#if defined(__i386__) || defined(__x86_64__)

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

struct Sse2 : Sse2Vectors {
    // A = p >> 24 in each lane, copied into the high half.
    static ORVANE_SIMD Vector AlphaInBothHalves(Vector p)
    {
        const Vector alpha = _mm_srli_epi32(p, 24);
        return _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    }
};

}  // namespace
}  // namespace orvane

#include "orvane/blend/simd_premultiply_rows.h"

namespace orvane {

void PremultiplySse2(const PixelRows& area)
{
    PremultiplySimd<Sse2>(area);
}

}  // namespace orvane

#endif
