// Premultiply with SSE2: the shared row loop (simd_premultiply_rows.h) over
// 128-bit vectors, four pixels each. Only these functions are compiled for
// SSE2 (target attributes): the rest of the i686 build must run on processors
// without it, so callers check that the processor has it first.
#if defined(__i386__) || defined(__x86_64__)

#include <cstdint>

#include <emmintrin.h>

#define ORVANE_SIMD __attribute__((target("sse2"), always_inline)) inline
// i686 Windows keeps the stack only 4-byte aligned: the loop realigns it for
// its 16-byte spills.
#if defined(__i386__)
#define ORVANE_SIMD_ENTRY __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ORVANE_SIMD_ENTRY __attribute__((target("sse2")))
#endif

namespace orvane {
namespace {

struct Sse2 {
    using Vector = __m128i;
    static constexpr int32_t kPixels = 4;

    static ORVANE_SIMD Vector Load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static ORVANE_SIMD void Store(uint8_t* at, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
    static ORVANE_SIMD Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static ORVANE_SIMD Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static ORVANE_SIMD Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static ORVANE_SIMD Vector MulLo16(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    static ORVANE_SIMD Vector MulHiU16(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
    static ORVANE_SIMD Vector Set32(uint32_t w) { return _mm_set1_epi32(static_cast<int32_t>(w)); }
    static ORVANE_SIMD Vector Set16(uint32_t w) { return _mm_set1_epi16(static_cast<int16_t>(w)); }
    template <int kBits>
    static ORVANE_SIMD Vector ShiftRight16(Vector v) { return _mm_srli_epi16(v, kBits); }
    template <int kBits>
    static ORVANE_SIMD Vector ShiftLeft16(Vector v) { return _mm_slli_epi16(v, kBits); }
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
