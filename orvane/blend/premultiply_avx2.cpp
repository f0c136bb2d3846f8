// SPDX-License-Identifier: MIT
// Premultiply with AVX2: the shared row loop (simd_premultiply_rows.h) over
// 256-bit vectors, eight pixels each. Only these functions are compiled for
// AVX2 (target attributes); callers check that the processor and the system
// offer it.
#if defined(__i386__) || defined(__x86_64__)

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

struct Avx2 : Avx2Vectors {
    // A = p >> 24 in each lane, copied into the high half.
    static ORVANE_SIMD Vector AlphaInBothHalves(Vector p)
    {
        const Vector alpha = _mm256_srli_epi32(p, 24);
        return _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
    }
};

}  // namespace
}  // namespace orvane

#include "orvane/blend/simd_premultiply_rows.h"

namespace orvane {

void PremultiplyAvx2(const PixelRows& area)
{
    PremultiplySimd<Avx2>(area);
}

}  // namespace orvane

#endif
