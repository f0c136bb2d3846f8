// SPDX-License-Identifier: MIT
// The AVX2 engine of the run scan: the shared segment scan
// (region_scan_rows.h) over 256-bit vectors, eight pixels each. Only this
// file's functions are compiled for AVX2 (target attributes); callers check
// that the processor and the system offer it.
#include "orvane/shape/region_scan_edges.h"

#if ORVANE_SCAN_SIMD

#include <immintrin.h>

#define ORVANE_SCAN_INLINE __attribute__((target("avx2"), always_inline)) inline
// i686 Windows keeps the stack only 4-byte aligned.
#if defined(__i386__)
#define ORVANE_SCAN_ENTRY __attribute__((target("avx2"), force_align_arg_pointer))
#else
#define ORVANE_SCAN_ENTRY __attribute__((target("avx2")))
#endif

namespace orvane {
namespace {

struct Avx2 {
    using Vector = __m256i;
    static constexpr int kBytes = 32;

    static ORVANE_SCAN_INLINE Vector Load(const uint8_t* at)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static ORVANE_SCAN_INLINE Vector Set32(uint32_t w) { return _mm256_set1_epi32(static_cast<int>(w)); }
    static ORVANE_SCAN_INLINE Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static ORVANE_SCAN_INLINE Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static ORVANE_SCAN_INLINE Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static ORVANE_SCAN_INLINE Vector CmpEq32(Vector a, Vector b) { return _mm256_cmpeq_epi32(a, b); }
    static ORVANE_SCAN_INLINE bool NoBitsIn(Vector v, Vector mask) { return _mm256_testz_si256(v, mask) != 0; }
    static ORVANE_SCAN_INLINE bool NoLaneSet(Vector v) { return _mm256_testz_si256(v, v) != 0; }

    // Bit i set when pixel i of the 32 at `pixels` is visible. The packs
    // work within each 128-bit half: the bytes come out as the groups of
    // four pixels 0, 2, 4, 6, 1, 3, 5, 7; the permute puts them back in
    // pixel order.
    static ORVANE_SCAN_INLINE uint32_t Visible32(const uint8_t* pixels, Vector mask, Vector hidden)
    {
        const Vector a = CmpEq32(And(Load(pixels), mask), hidden);
        const Vector b = CmpEq32(And(Load(pixels + 32), mask), hidden);
        const Vector c = CmpEq32(And(Load(pixels + 64), mask), hidden);
        const Vector d = CmpEq32(And(Load(pixels + 96), mask), hidden);
        const Vector packed = _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        const Vector hiddenBytes = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        return ~static_cast<uint32_t>(_mm256_movemask_epi8(hiddenBytes));
    }
};

}  // namespace
}  // namespace orvane

#include "orvane/shape/region_scan_rows.h"

namespace orvane {

ORVANE_SCAN_ENTRY size_t Avx2ScanSegment(uint8_t* runs, size_t k, const uint8_t* row, int32_t x, int32_t end,
                                              int32_t y, VisibilityRule rule, uint32_t* carry)
{
    return ScanSegmentRows<Avx2>(runs, k, row, x, end, y, rule, carry);
}

}  // namespace orvane

#endif
