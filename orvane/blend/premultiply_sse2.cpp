// Premultiply with SSE2, four pixels at a time, the row's last pixels through
// the plain formula. Only these functions are compiled for SSE2 (target
// attribute); callers check that the processor has it.
//
// Why it equals (c * a + 127) / 255 for every c and a: with t = c * a + 128,
// (t + (t >> 8)) >> 8 is c * a / 255 rounded to nearest for every product of
// two bytes (the tests check all 65,536 pairs), and equals (t * 257) >> 16,
// one high-half multiply. Each step fits an unsigned 16-bit lane: c * a <=
// 65025, t <= 65153. Red and blue share a multiply, each in its own 16-bit
// half of the pixel, as do green and alpha, whose result is dropped: the
// alpha byte is kept as it was.
#if defined(__i386__) || defined(__x86_64__)

#include <emmintrin.h>

#include "orvane/blend/blend_loop.h"
#include "orvane/blend/premultiply.h"

#if defined(__i386__)
#define ORVANE_SSE2_LOOP __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ORVANE_SSE2_LOOP __attribute__((target("sse2")))
#endif
#define ORVANE_SSE2 __attribute__((target("sse2"), always_inline)) inline

namespace orvane {
namespace {

// Each 16-bit lane x (at most 65025): x / 255 rounded to nearest.
ORVANE_SSE2 __m128i DivideBy255(__m128i x)
{
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

ORVANE_SSE2 __m128i PremultiplyFour(__m128i p)
{
    const __m128i alpha = _mm_srli_epi32(p, 24);
    const __m128i alphas = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));  // A in both halves
    const __m128i redBlue = DivideBy255(_mm_mullo_epi16(_mm_and_si128(p, _mm_set1_epi32(0x00FF00FF)), alphas));
    const __m128i green = DivideBy255(_mm_mullo_epi16(_mm_srli_epi16(p, 8), alphas));
    return _mm_or_si128(_mm_or_si128(redBlue, _mm_and_si128(_mm_slli_epi32(green, 8), _mm_set1_epi32(0x0000FF00))),
                        _mm_and_si128(p, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
}

ORVANE_SSE2 void Four(uint8_t* at)
{
    __m128i* v = reinterpret_cast<__m128i*>(at);
    _mm_storeu_si128(v, PremultiplyFour(_mm_loadu_si128(v)));
}

// kLarge: an area from memory, whose lines are asked for a page ahead (see
// kPrefetchBytes); the loads alone keep too few lines in flight.
template <bool kLarge>
ORVANE_SSE2_LOOP void Rows(const PixelRows& area)
{
    uint8_t* row = area.first;
    for (int32_t y = 0; y < area.rows; ++y, row += area.stride) {
        int32_t x = 0;
        if constexpr (kLarge) {
            for (; x + 16 <= area.columns; x += 16) {
                _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(row + 4 * x) + kPrefetchBytes),
                             _MM_HINT_T0);
                Four(row + 4 * x);
                Four(row + 4 * x + 16);
                Four(row + 4 * x + 32);
                Four(row + 4 * x + 48);
            }
        }
        for (; x + 4 <= area.columns; x += 4) Four(row + 4 * x);
        for (; x < area.columns; ++x) StorePixel(row + 4 * x, PremultiplyPixel(LoadPixel<uint32_t>(row + 4 * x)));
    }
}

}  // namespace

void PremultiplySse2(const PixelRows& area)
{
    if (int64_t{area.rows} * area.columns >= kLargeAreaPixels) {
        Rows<true>(area);
    } else {
        Rows<false>(area);
    }
}

}  // namespace orvane

#endif
