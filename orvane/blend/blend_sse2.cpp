// SSE2 loops for the compositor's three cases, four pixels at a time, the
// row's last pixels through the plain formulas. Only these functions are
// compiled for SSE2 (target attribute): the rest of the i686 build must run
// on processors without it, so callers check CpuHasSse2 first.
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

#include <emmintrin.h>

#include "orvane/blend/blend_formulas.h"

// i686 Windows keeps the stack only 4-byte aligned: the loops realign it for
// their 16-byte spills.
#if defined(__i386__)
#define ORVANE_SSE2_LOOP __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ORVANE_SSE2_LOOP __attribute__((target("sse2")))
#endif
#define ORVANE_SSE2 __attribute__((target("sse2"), always_inline)) inline

namespace orvane {
namespace {

// Each channel: (b * wb + s * ws) / 256, truncated; wb and ws per pixel, the
// same value in both 16-bit halves of the pixel's lane.
ORVANE_SSE2 __m128i Mix(__m128i s, __m128i b, __m128i ws, __m128i wb)
{
    const __m128i redBlue = _mm_set1_epi32(0x00FF00FF);
    const __m128i green = _mm_set1_epi32(0x0000FF00);
    const __m128i rb = _mm_add_epi32(_mm_mullo_epi16(_mm_and_si128(b, redBlue), wb),
                                     _mm_mullo_epi16(_mm_and_si128(s, redBlue), ws));
    // Low half: green * w; the high half (alpha * w) is masked away.
    const __m128i g =
        _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(b, 8), wb), _mm_mullo_epi16(_mm_srli_epi16(s, 8), ws));
    // (rb >> 8) & 0x00FF00FF: the top byte of each half, moved down.
    return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_and_si128(g, green));
}

// Mix with source weight 256: each channel s + b * wb / 256, truncated.
// The source's products are shifts: (s & 0x00FF00FF) * 256 is s shifted
// left a byte within each 16-bit half (green and alpha fall out), and
// green * 256 is green where it already stands, s & 0x0000FF00.
ORVANE_SSE2 __m128i MixFullSource(__m128i s, __m128i b, __m128i wb)
{
    const __m128i redBlue = _mm_set1_epi32(0x00FF00FF);
    const __m128i green = _mm_set1_epi32(0x0000FF00);
    const __m128i rb = _mm_add_epi32(_mm_mullo_epi16(_mm_and_si128(b, redBlue), wb), _mm_slli_epi16(s, 8));
    const __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(b, 8), wb), _mm_and_si128(s, green));
    return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_and_si128(g, green));
}

// Each pixel's high half (alpha, red) copied into both of its halves.
ORVANE_SSE2 __m128i HighHalves(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
}

// Operations: a vector form for four pixels and the plain formula for the
// rest of the row.
struct PremultipliedOver {
    ORVANE_SSE2 explicit PremultipliedOver(uint8_t) {}
    // background weight 256 - A
    ORVANE_SSE2 __m128i operator()(__m128i s, __m128i b) const
    {
        // A in both halves: (alpha * 256 + red) >> 8.
        const __m128i alphas = _mm_srli_epi16(HighHalves(s), 8);
        const __m128i wb = _mm_sub_epi16(_mm_set1_epi16(256), alphas);
        return MixFullSource(s, b, wb);
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t) { return BlendPremultiplied(s, b); }
};

struct PremultipliedFaded {
    __m128i sourceWeight;
    ORVANE_SSE2 explicit PremultipliedFaded(uint8_t alpha)
        : sourceWeight(_mm_set1_epi16(static_cast<int16_t>(alpha + 1)))
    {
    }
    // background weight 255 - A * (alpha + 1) / 256; A * (alpha + 1) < 65536
    ORVANE_SSE2 __m128i operator()(__m128i s, __m128i b) const
    {
        // A in both halves, from srli_epi16(s, 8) = (green, A), which Mix
        // computes as well.
        const __m128i alphas = HighHalves(_mm_srli_epi16(s, 8));
        const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(alphas, sourceWeight), 8);
        const __m128i wb = _mm_sub_epi16(_mm_set1_epi16(255), scaled);
        return Mix(s, b, sourceWeight, wb);
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t alpha)
    {
        return BlendPremultipliedFaded(s, b, alpha);
    }
};

struct OpaqueFaded {
    __m128i sourceWeight;
    __m128i backgroundWeight;
    ORVANE_SSE2 explicit OpaqueFaded(uint8_t alpha)
        : sourceWeight(_mm_set1_epi16(static_cast<int16_t>(alpha + 1))),
          backgroundWeight(_mm_set1_epi16(static_cast<int16_t>(255 - alpha)))
    {
    }
    ORVANE_SSE2 __m128i operator()(__m128i s, __m128i b) const
    {
        return Mix(s, b, sourceWeight, backgroundWeight);
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t alpha) { return BlendOpaqueFaded(s, b, alpha); }
};

// The line kPrefetchBytes after `at`, asked for early. Integer arithmetic:
// the address may lie past the view, where a prefetch does no harm.
ORVANE_SSE2 void Prefetch(const uint8_t* at)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(at) + kPrefetchBytes),
                 _MM_HINT_T0);
}

// The 4 pixels from `column` on.
template <bool kLarge, typename Operation>
ORVANE_SSE2 void BlendVector(const Operation& operation, uint8_t* destinationRow, const uint8_t* sourceRow,
                             const uint8_t* backgroundRow, int32_t column)
{
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sourceRow + 4 * column));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(backgroundRow + 4 * column));
    __m128i* d = reinterpret_cast<__m128i*>(destinationRow + 4 * column);
    if constexpr (kLarge) {
        _mm_stream_si128(d, operation(s, b));
    } else {
        _mm_storeu_si128(d, operation(s, b));
    }
}

// kLarge: an area that comes from memory, not from the cache (see
// IsLargeArea). Its vectors go out with streaming stores, which need the
// destination aligned to 16 bytes, so each row starts with plain pixels up
// to that boundary; and each 64-byte line of source and background is
// prefetched kPrefetchBytes ahead.
template <typename Operation, bool kLarge>
ORVANE_SSE2_LOOP void Sse2Rows(const BlendArea& area, uint8_t alpha)
{
    const Operation operation(alpha);
    uint8_t* destinationRow = area.destination;
    const uint8_t* sourceRow = area.source;
    const uint8_t* backgroundRow = area.background;
    for (int32_t row = 0; row < area.rows; ++row) {
        int32_t column = 0;
        if constexpr (kLarge) {
            // pixels to the next 16-byte boundary: (16 - address % 16) % 16 / 4
            const uintptr_t toBoundary = (0u - reinterpret_cast<uintptr_t>(destinationRow)) % 16 / 4;
            column = toBoundary < static_cast<uintptr_t>(area.columns) ? static_cast<int32_t>(toBoundary)
                                                                       : area.columns;
            PlainPixels<Operation>(destinationRow, sourceRow, backgroundRow, 0, column, alpha);
            const int32_t lineEnd = column + ((area.columns - column) & ~15);
            for (; column < lineEnd; column += 16) {
                Prefetch(sourceRow + 4 * column);
                Prefetch(backgroundRow + 4 * column);
                BlendVector<kLarge>(operation, destinationRow, sourceRow, backgroundRow, column);
                BlendVector<kLarge>(operation, destinationRow, sourceRow, backgroundRow, column + 4);
                BlendVector<kLarge>(operation, destinationRow, sourceRow, backgroundRow, column + 8);
                BlendVector<kLarge>(operation, destinationRow, sourceRow, backgroundRow, column + 12);
            }
        }
        const int32_t vectorEnd = column + ((area.columns - column) & ~3);
        for (; column < vectorEnd; column += 4) {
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
void Sse2Loop(const BlendArea& area, uint8_t alpha)
{
    if (IsLargeArea(area)) {
        Sse2Rows<Operation, true>(area, alpha);
    } else {
        Sse2Rows<Operation, false>(area, alpha);
    }
}

}  // namespace

void Sse2PremultipliedOver(const BlendArea& area, uint8_t alpha)
{
    Sse2Loop<PremultipliedOver>(area, alpha);
}

void Sse2PremultipliedFaded(const BlendArea& area, uint8_t alpha)
{
    Sse2Loop<PremultipliedFaded>(area, alpha);
}

void Sse2OpaqueFaded(const BlendArea& area, uint8_t alpha)
{
    Sse2Loop<OpaqueFaded>(area, alpha);
}

}  // namespace orvane

#endif
