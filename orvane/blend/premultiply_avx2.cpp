// Premultiply with AVX2: the shared row loop (simd_premultiply_rows.h) over
// 256-bit vectors, eight pixels each. Only these functions are compiled for
// AVX2 (target attributes); callers check that the processor and the system
// offer it.
#if defined(__i386__) || defined(__x86_64__)

#include <cstdint>

#include <immintrin.h>

#define ORVANE_SIMD __attribute__((target("avx2"), always_inline)) inline
// i686 Windows keeps the stack only 4-byte aligned: the loop realigns it for
// its 32-byte spills.
#if defined(__i386__)
#define ORVANE_SIMD_ENTRY __attribute__((target("avx2"), force_align_arg_pointer))
#else
#define ORVANE_SIMD_ENTRY __attribute__((target("avx2")))
#endif

namespace orvane {
namespace {

struct Avx2 {
    using Vector = __m256i;
    static constexpr int32_t kPixels = 8;

    static ORVANE_SIMD Vector Load(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static ORVANE_SIMD void Store(uint8_t* at, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }
    static ORVANE_SIMD Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static ORVANE_SIMD Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static ORVANE_SIMD Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static ORVANE_SIMD Vector MulLo16(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static ORVANE_SIMD Vector MulHiU16(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
    static ORVANE_SIMD Vector Set32(uint32_t w) { return _mm256_set1_epi32(static_cast<int32_t>(w)); }
    static ORVANE_SIMD Vector Set16(uint32_t w) { return _mm256_set1_epi16(static_cast<int16_t>(w)); }
    template <int kBits>
    static ORVANE_SIMD Vector ShiftRight16(Vector v) { return _mm256_srli_epi16(v, kBits); }
    template <int kBits>
    static ORVANE_SIMD Vector ShiftLeft16(Vector v) { return _mm256_slli_epi16(v, kBits); }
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
