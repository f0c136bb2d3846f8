// SPDX-License-Identifier: MIT
// The SSE2 engine of the run scan: the shared segment scan
// (region_scan_rows.h) over 128-bit vectors, four pixels each. Only this
// file's functions are compiled for SSE2 (target attributes): the rest of
// the i686 build runs on processors without it.
#include "orvane/shape/region_scan_edges.h"

#if ORVANE_SCAN_SIMD

#include <emmintrin.h>

#define ORVANE_SCAN_INLINE __attribute__((target("sse2"), always_inline)) inline
// i686 Windows keeps the stack only 4-byte aligned.
#if defined(__i386__)
#define ORVANE_SCAN_ENTRY __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ORVANE_SCAN_ENTRY __attribute__((target("sse2")))
#endif

namespace orvane {
namespace {

struct Sse2 {
    using Vector = __m128i;
    static constexpr int kBytes = 16;

    static ORVANE_SCAN_INLINE Vector Load(const uint8_t* at)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static ORVANE_SCAN_INLINE Vector Set32(uint32_t w) { return _mm_set1_epi32(static_cast<int>(w)); }
    static ORVANE_SCAN_INLINE Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static ORVANE_SCAN_INLINE Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static ORVANE_SCAN_INLINE Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static ORVANE_SCAN_INLINE Vector CmpEq32(Vector a, Vector b) { return _mm_cmpeq_epi32(a, b); }
    static ORVANE_SCAN_INLINE bool NoBitsIn(Vector v, Vector mask)
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), _mm_setzero_si128())) == 0xFFFF;
    }
    static ORVANE_SCAN_INLINE bool NoLaneSet(Vector v) { return _mm_movemask_epi8(v) == 0; }

    // Bit i set when pixel i of the 16 at `pixels` is visible: a masked
    // compare per 4 pixels, then two packs; all-ones or zero words pack to
    // all-ones or zero bytes, in pixel order.
    static ORVANE_SCAN_INLINE uint32_t Visible16(const uint8_t* pixels, Vector mask, Vector hidden)
    {
        const Vector a = CmpEq32(And(Load(pixels), mask), hidden);
        const Vector b = CmpEq32(And(Load(pixels + 16), mask), hidden);
        const Vector c = CmpEq32(And(Load(pixels + 32), mask), hidden);
        const Vector d = CmpEq32(And(Load(pixels + 48), mask), hidden);
        const Vector hiddenBytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        return static_cast<uint32_t>(_mm_movemask_epi8(hiddenBytes)) ^ 0xFFFFu;
    }
    static ORVANE_SCAN_INLINE uint32_t Visible32(const uint8_t* pixels, Vector mask, Vector hidden)
    {
        return Visible16(pixels, mask, hidden) | Visible16(pixels + 64, mask, hidden) << 16;
    }
};

}  // namespace
}  // namespace orvane

#include "orvane/shape/region_scan_rows.h"

namespace orvane {

ORVANE_SCAN_ENTRY size_t Sse2ScanSegment(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end,
                                              int32_t y, VisibilityRule rule, uint32_t* carry)
{
    return ScanSegmentRows<Sse2>(runs, k, row, x, end, y, rule, carry);
}

}  // namespace orvane

#endif
