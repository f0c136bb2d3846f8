// Premultiply with AVX2, eight pixels at a time, the row's last pixels
// through the plain formula: the arithmetic of the SSE2 loop (see there why
// it is exact) on 256-bit vectors. Only these functions are compiled for
// AVX2; callers check that the processor and the system offer it.
#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

#include "orvane/blend/blend_loop.h"
#include "orvane/blend/premultiply.h"

#if defined(__i386__)
#define ORVANE_AVX2_LOOP __attribute__((target("avx2"), force_align_arg_pointer))
#else
#define ORVANE_AVX2_LOOP __attribute__((target("avx2")))
#endif
#define ORVANE_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace orvane {
namespace {

ORVANE_AVX2 __m256i DivideBy255(__m256i x)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

ORVANE_AVX2 __m256i PremultiplyEight(__m256i p)
{
    const __m256i alpha = _mm256_srli_epi32(p, 24);
    const __m256i alphas = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
    const __m256i redBlue =
        DivideBy255(_mm256_mullo_epi16(_mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF)), alphas));
    const __m256i green = DivideBy255(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), alphas));
    return _mm256_or_si256(
        _mm256_or_si256(redBlue, _mm256_and_si256(_mm256_slli_epi32(green, 8), _mm256_set1_epi32(0x0000FF00))),
        _mm256_and_si256(p, _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
}

ORVANE_AVX2 void Eight(uint8_t* at)
{
    __m256i* v = reinterpret_cast<__m256i*>(at);
    _mm256_storeu_si256(v, PremultiplyEight(_mm256_loadu_si256(v)));
}

template <bool kLarge>
ORVANE_AVX2_LOOP void Rows(const PixelRows& area)
{
    uint8_t* row = area.first;
    for (int32_t y = 0; y < area.rows; ++y, row += area.stride) {
        int32_t x = 0;
        if constexpr (kLarge) {
            for (; x + 16 <= area.columns; x += 16) {
                _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(row + 4 * x) + kPrefetchBytes),
                             _MM_HINT_T0);
                Eight(row + 4 * x);
                Eight(row + 4 * x + 32);
            }
        }
        for (; x + 8 <= area.columns; x += 8) Eight(row + 4 * x);
        for (; x < area.columns; ++x) StorePixel(row + 4 * x, PremultiplyPixel(LoadPixel<uint32_t>(row + 4 * x)));
    }
}

}  // namespace

void PremultiplyAvx2(const PixelRows& area)
{
    if (int64_t{area.rows} * area.columns >= kLargeAreaPixels) {
        Rows<true>(area);
    } else {
        Rows<false>(area);
    }
}

}  // namespace orvane

#endif
