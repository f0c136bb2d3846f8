// The AVX2 engine of the run scan. Most blocks of 64 pixels lie wholly
// inside or outside a run: a test as cheap as a search for a byte finds
// those and skips them. The others are turned into visibility bits, one
// masked compare per 8 pixels and two packs and a permute per 32, whose
// edges are then written. Only this function is compiled for AVX2 (target
// attribute); callers check that the processor and the system offer it.
#include "orvane/shape/region_scan_edges.h"

#if ORVANE_SCAN_SIMD

#include <immintrin.h>

// i686 Windows keeps the stack only 4-byte aligned.
#if defined(__i386__)
#define ORVANE_SCAN_AVX2_LOOP __attribute__((target("avx2"), force_align_arg_pointer))
#else
#define ORVANE_SCAN_AVX2_LOOP __attribute__((target("avx2")))
#endif
#define ORVANE_SCAN_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace orvane {
namespace {

// Bit i set when pixel i of the 32 at `pixels` is visible.
ORVANE_SCAN_AVX2 uint32_t Visible32(const uint8_t* pixels, __m256i mask, __m256i hidden)
{
    const auto* p = reinterpret_cast<const __m256i*>(pixels);
    const __m256i a = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_loadu_si256(p), mask), hidden);
    const __m256i b = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_loadu_si256(p + 1), mask), hidden);
    const __m256i c = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_loadu_si256(p + 2), mask), hidden);
    const __m256i d = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_loadu_si256(p + 3), mask), hidden);
    // The packs work within each 128-bit half: the bytes come out as the
    // groups of four pixels 0, 2, 4, 6, 1, 3, 5, 7; the permute puts them
    // back in pixel order.
    const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    const __m256i hiddenBytes = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(hiddenBytes));
}

// True when the 64 pixels at `pixels` are all hidden (inside == 0) or all
// visible (inside == 1); see the SSE2 engine for the all-hidden test.
ORVANE_SCAN_AVX2 bool Uniform64(const uint8_t* pixels, __m256i mask, __m256i hidden, uint32_t inside)
{
    const auto* p = reinterpret_cast<const __m256i*>(pixels);
    if (!inside) {
        __m256i any = _mm256_xor_si256(_mm256_loadu_si256(p), hidden);
        for (int i = 1; i < 8; ++i) any = _mm256_or_si256(any, _mm256_xor_si256(_mm256_loadu_si256(p + i), hidden));
        return _mm256_testz_si256(any, mask) != 0;
    }
    __m256i hits = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_loadu_si256(p), mask), hidden);
    for (int i = 1; i < 8; ++i)
        hits = _mm256_or_si256(hits, _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_loadu_si256(p + i), mask), hidden));
    return _mm256_testz_si256(hits, hits) != 0;
}

}  // namespace

ORVANE_SCAN_AVX2_LOOP size_t Avx2ScanSegment(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end,
                                             int32_t y, VisibilityRule rule, uint32_t* carry)
{
    // A local copy: the edges are written through a byte pointer, which
    // could alias *carry.
    uint32_t inside = *carry;
    // No pixel is hidden when `hidden` has bits outside the mask; the
    // all-hidden test would not see that.
    const uint32_t gapsTestable = (rule.hidden & ~rule.mask) == 0;
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(rule.mask));
    const __m256i hidden = _mm256_set1_epi32(static_cast<int>(rule.hidden));
    for (; end - x >= 64; x += 64) {
        const uint8_t* pixels = row + 4 * static_cast<intptr_t>(x);
        if ((inside | gapsTestable) && Uniform64(pixels, mask, hidden, inside)) continue;
        k = WriteBlockEdges(runs, k, Visible32(pixels, mask, hidden), 32, &inside, x, y);
        k = WriteBlockEdges(runs, k, Visible32(pixels + 128, mask, hidden), 32, &inside, x + 32, y);
    }
    for (; end - x >= 32; x += 32)
        k = WriteBlockEdges(runs, k, Visible32(row + 4 * static_cast<intptr_t>(x), mask, hidden), 32, &inside, x, y);
    k = ScanTail(runs, k, row, x, end, y, rule, &inside);
    *carry = inside;
    return k;
}

}  // namespace orvane

#endif
