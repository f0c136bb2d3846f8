// The SSE2 engine of the run scan. Most blocks of 64 pixels lie wholly
// inside or outside a run: a test as cheap as a search for a byte finds
// those and skips them. The others are turned into visibility bits, one
// masked compare per 4 pixels and two packs per 16, whose edges are then
// written. Only this function is compiled for SSE2 (target attribute): the
// rest of the i686 build runs on processors without it.
#include "orvane/shape/region_scan_edges.h"

#if ORVANE_SCAN_SIMD

#include <emmintrin.h>

// i686 Windows keeps the stack only 4-byte aligned.
#if defined(__i386__)
#define ORVANE_SCAN_SSE2_LOOP __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ORVANE_SCAN_SSE2_LOOP __attribute__((target("sse2")))
#endif
#define ORVANE_SCAN_SSE2 __attribute__((target("sse2"), always_inline)) inline

namespace orvane {
namespace {

// Bit i set when pixel i of the 16 at `pixels` is visible.
ORVANE_SCAN_SSE2 uint32_t Visible16(const uint8_t* pixels, __m128i mask, __m128i hidden)
{
    const auto* p = reinterpret_cast<const __m128i*>(pixels);
    const __m128i a = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p), mask), hidden);
    const __m128i b = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p + 1), mask), hidden);
    const __m128i c = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p + 2), mask), hidden);
    const __m128i d = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p + 3), mask), hidden);
    // All-ones or zero words pack to all-ones or zero bytes, in pixel order.
    const __m128i hiddenBytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    return static_cast<uint32_t>(_mm_movemask_epi8(hiddenBytes)) ^ 0xFFFFu;
}

// True when the 64 pixels at `pixels` are all hidden (inside == 0) or all
// visible (inside == 1). A pixel is hidden when (p ^ hidden) & mask is 0,
// so all are when the OR of their p ^ hidden has no bit in the mask: two
// logic operations per 4 pixels, as many as a search for a byte takes.
// (That needs `hidden` within the mask; the rules make it so, and the
// caller asks for this test only then.)
ORVANE_SCAN_SSE2 bool Uniform64(const uint8_t* pixels, __m128i mask, __m128i hidden, uint32_t inside)
{
    const auto* p = reinterpret_cast<const __m128i*>(pixels);
    if (!inside) {
        __m128i any = _mm_xor_si128(_mm_loadu_si128(p), hidden);
        for (int i = 1; i < 16; ++i) any = _mm_or_si128(any, _mm_xor_si128(_mm_loadu_si128(p + i), hidden));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(any, mask), _mm_setzero_si128())) == 0xFFFF;
    }
    __m128i hits = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p), mask), hidden);
    for (int i = 1; i < 16; ++i)
        hits = _mm_or_si128(hits, _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p + i), mask), hidden));
    return _mm_movemask_epi8(hits) == 0;
}

}  // namespace

ORVANE_SCAN_SSE2_LOOP size_t Sse2ScanSegment(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end,
                                             int32_t y, VisibilityRule rule, uint32_t* carry)
{
    // A local copy: the edges are written through a byte pointer, which
    // could alias *carry.
    uint32_t inside = *carry;
    // No pixel is hidden when `hidden` has bits outside the mask; the
    // all-hidden test would not see that.
    const uint32_t gapsTestable = (rule.hidden & ~rule.mask) == 0;
    const __m128i mask = _mm_set1_epi32(static_cast<int>(rule.mask));
    const __m128i hidden = _mm_set1_epi32(static_cast<int>(rule.hidden));
    for (; end - x >= 64; x += 64) {
        const uint8_t* pixels = row + 4 * static_cast<intptr_t>(x);
        if ((inside | gapsTestable) && Uniform64(pixels, mask, hidden, inside)) continue;
        for (int half = 0; half < 2; ++half, pixels += 128) {
            const uint32_t visible = Visible16(pixels, mask, hidden) | Visible16(pixels + 64, mask, hidden) << 16;
            k = WriteBlockEdges(runs, k, visible, 32, &inside, x + 32 * half, y);
        }
    }
    for (; end - x >= 32; x += 32) {
        const uint8_t* pixels = row + 4 * static_cast<intptr_t>(x);
        const uint32_t visible = Visible16(pixels, mask, hidden) | Visible16(pixels + 64, mask, hidden) << 16;
        k = WriteBlockEdges(runs, k, visible, 32, &inside, x, y);
    }
    if (end - x >= 16) {
        k = WriteBlockEdges(runs, k, Visible16(row + 4 * static_cast<intptr_t>(x), mask, hidden), 16, &inside, x, y);
        x += 16;
    }
    k = ScanTail(runs, k, row, x, end, y, rule, &inside);
    *carry = inside;
    return k;
}

}  // namespace orvane

#endif
