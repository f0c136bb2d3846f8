// AVX2 loops for the compositor's three cases, eight pixels at a time, the
// row's last pixels through the plain formulas. Only these functions are
// compiled for AVX2 (target attribute); callers check CpuHasAvx2 first,
// which also asks whether the system saves the 256-bit registers.
//
// Why they match the plain word arithmetic bit for bit, malformed pixels
// included: every weight is at most 256 and every channel at most 255, so
// each 16-bit product (at most 65280) is exact. Two such products side by
// side in a 32-bit lane are the word (c & 0x00FF00FF) * w, and a 32-bit add
// of two of them is the word sum, the blue lane's carry into red included.
// Green's result needs only bits 8-15 of its sum, which a wrapping 16-bit
// add keeps.
#include "orvane/blend/blend_simd.h"

#if ORVANE_BLEND_SIMD

#include <immintrin.h>

#include "orvane/blend/blend_formulas.h"

// i686 Windows keeps the stack only 4-byte aligned: the loops realign it for
// their 32-byte spills.
#if defined(__i386__)
#define ORVANE_AVX2_LOOP __attribute__((target("avx2"), force_align_arg_pointer))
#else
#define ORVANE_AVX2_LOOP __attribute__((target("avx2")))
#endif
#define ORVANE_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace orvane {
namespace {

// Each channel: (b * wb + s * ws) / 256, truncated; wb and ws per pixel, the
// same value in both 16-bit halves of the pixel's lane.
ORVANE_AVX2 __m256i Mix(__m256i s, __m256i b, __m256i ws, __m256i wb)
{
    const __m256i redBlue = _mm256_set1_epi32(0x00FF00FF);
    const __m256i green = _mm256_set1_epi32(0x0000FF00);
    const __m256i rb = _mm256_add_epi32(_mm256_mullo_epi16(_mm256_and_si256(b, redBlue), wb),
                                        _mm256_mullo_epi16(_mm256_and_si256(s, redBlue), ws));
    // Low half: green * w; the high half (alpha * w) is masked away.
    const __m256i g = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(b, 8), wb),
                                       _mm256_mullo_epi16(_mm256_srli_epi16(s, 8), ws));
    // (rb >> 8) & 0x00FF00FF: the top byte of each half, moved down.
    return _mm256_or_si256(_mm256_srli_epi16(rb, 8), _mm256_and_si256(g, green));
}

// Mix with source weight 256: each channel s + b * wb / 256, truncated.
// The source's products are shifts: (s & 0x00FF00FF) * 256 is s shifted
// left a byte within each 16-bit half (green and alpha fall out), and
// green * 256 is green where it already stands, s & 0x0000FF00.
ORVANE_AVX2 __m256i MixFullSource(__m256i s, __m256i b, __m256i wb)
{
    const __m256i redBlue = _mm256_set1_epi32(0x00FF00FF);
    const __m256i green = _mm256_set1_epi32(0x0000FF00);
    const __m256i rb =
        _mm256_add_epi32(_mm256_mullo_epi16(_mm256_and_si256(b, redBlue), wb), _mm256_slli_epi16(s, 8));
    const __m256i g =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(b, 8), wb), _mm256_and_si256(s, green));
    return _mm256_or_si256(_mm256_srli_epi16(rb, 8), _mm256_and_si256(g, green));
}

// Each pixel's alpha byte A in both 16-bit halves of its lane (one byte
// shuffle; index 0x80 writes 0).
ORVANE_AVX2 __m256i AlphaInBothHalves(__m256i s)
{
    const __m256i alphaBytes =
        _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128, 3, -128,
                         3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
    return _mm256_shuffle_epi8(s, alphaBytes);
}

// Operations: a vector form for eight pixels and the plain formula for the
// rest of the row.
struct PremultipliedOver {
    ORVANE_AVX2 explicit PremultipliedOver(uint8_t) {}
    // background weight 256 - A
    ORVANE_AVX2 __m256i operator()(__m256i s, __m256i b) const
    {
        const __m256i wb = _mm256_sub_epi16(_mm256_set1_epi16(256), AlphaInBothHalves(s));
        return MixFullSource(s, b, wb);
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t) { return BlendPremultiplied(s, b); }
};

struct PremultipliedFaded {
    __m256i sourceWeight;
    ORVANE_AVX2 explicit PremultipliedFaded(uint8_t alpha)
        : sourceWeight(_mm256_set1_epi16(static_cast<int16_t>(alpha + 1)))
    {
    }
    // background weight 255 - A * (alpha + 1) / 256; A * (alpha + 1) < 65536
    ORVANE_AVX2 __m256i operator()(__m256i s, __m256i b) const
    {
        const __m256i scaled = _mm256_srli_epi16(_mm256_mullo_epi16(AlphaInBothHalves(s), sourceWeight), 8);
        const __m256i wb = _mm256_sub_epi16(_mm256_set1_epi16(255), scaled);
        return Mix(s, b, sourceWeight, wb);
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t alpha)
    {
        return BlendPremultipliedFaded(s, b, alpha);
    }
};

struct OpaqueFaded {
    __m256i sourceWeight;
    __m256i backgroundWeight;
    ORVANE_AVX2 explicit OpaqueFaded(uint8_t alpha)
        : sourceWeight(_mm256_set1_epi16(static_cast<int16_t>(alpha + 1))),
          backgroundWeight(_mm256_set1_epi16(static_cast<int16_t>(255 - alpha)))
    {
    }
    ORVANE_AVX2 __m256i operator()(__m256i s, __m256i b) const
    {
        return Mix(s, b, sourceWeight, backgroundWeight);
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t alpha) { return BlendOpaqueFaded(s, b, alpha); }
};

// The line kPrefetchBytes after `at`, asked for early. Integer arithmetic:
// the address may lie past the view, where a prefetch does no harm.
ORVANE_AVX2 void Prefetch(const uint8_t* at)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(at) + kPrefetchBytes),
                 _MM_HINT_T0);
}

// The 8 pixels from `column` on.
template <bool kLarge, typename Operation>
ORVANE_AVX2 void BlendVector(const Operation& operation, uint8_t* destinationRow, const uint8_t* sourceRow,
                             const uint8_t* backgroundRow, int32_t column)
{
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sourceRow + 4 * column));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(backgroundRow + 4 * column));
    __m256i* d = reinterpret_cast<__m256i*>(destinationRow + 4 * column);
    if constexpr (kLarge) {
        _mm256_stream_si256(d, operation(s, b));
    } else {
        _mm256_storeu_si256(d, operation(s, b));
    }
}

// kLarge: an area that comes from memory, not from the cache (see
// IsLargeArea). Its vectors go out with streaming stores, which need the
// destination aligned to 32 bytes, so each row starts with plain pixels up
// to that boundary; and each 64-byte line of source and background is
// prefetched kPrefetchBytes ahead.
template <typename Operation, bool kLarge>
ORVANE_AVX2_LOOP void Avx2Rows(const BlendArea& area, uint8_t alpha)
{
    const Operation operation(alpha);
    uint8_t* destinationRow = area.destination;
    const uint8_t* sourceRow = area.source;
    const uint8_t* backgroundRow = area.background;
    for (int32_t row = 0; row < area.rows; ++row) {
        int32_t column = 0;
        if constexpr (kLarge) {
            // pixels to the next 32-byte boundary: (32 - address % 32) % 32 / 4
            const uintptr_t toBoundary = (0u - reinterpret_cast<uintptr_t>(destinationRow)) % 32 / 4;
            column = toBoundary < static_cast<uintptr_t>(area.columns) ? static_cast<int32_t>(toBoundary)
                                                                       : area.columns;
            PlainPixels<Operation>(destinationRow, sourceRow, backgroundRow, 0, column, alpha);
            const int32_t lineEnd = column + ((area.columns - column) & ~15);
            for (; column < lineEnd; column += 16) {
                Prefetch(sourceRow + 4 * column);
                Prefetch(backgroundRow + 4 * column);
                BlendVector<kLarge>(operation, destinationRow, sourceRow, backgroundRow, column);
                BlendVector<kLarge>(operation, destinationRow, sourceRow, backgroundRow, column + 8);
            }
        }
        const int32_t vectorEnd = column + ((area.columns - column) & ~7);
        for (; column < vectorEnd; column += 8) {
            BlendVector<kLarge>(operation, destinationRow, sourceRow, backgroundRow, column);
        }
        PlainPixels<Operation>(destinationRow, sourceRow, backgroundRow, column, area.columns, alpha);
        destinationRow += area.destinationStride;
        sourceRow += area.sourceStride;
        backgroundRow += area.backgroundStride;
    }
    if constexpr (kLarge) _mm_sfence();
}

template <typename Operation>
void Avx2Loop(const BlendArea& area, uint8_t alpha)
{
    if (IsLargeArea(area)) {
        Avx2Rows<Operation, true>(area, alpha);
    } else {
        Avx2Rows<Operation, false>(area, alpha);
    }
}

}  // namespace

void Avx2PremultipliedOver(const BlendArea& area, uint8_t alpha)
{
    Avx2Loop<PremultipliedOver>(area, alpha);
}

void Avx2PremultipliedFaded(const BlendArea& area, uint8_t alpha)
{
    Avx2Loop<PremultipliedFaded>(area, alpha);
}

void Avx2OpaqueFaded(const BlendArea& area, uint8_t alpha)
{
    Avx2Loop<OpaqueFaded>(area, alpha);
}

}  // namespace orvane

#endif
