// SPDX-License-Identifier: MIT
// The SSE2 operations the SIMD loops are written over (simd_blend_rows.h,
// simd_premultiply_rows.h): 128-bit vectors, four pixels each. Included by
// the SSE2 source files only, after they have defined ORVANE_SIMD (the
// target attribute and always_inline). Each loop adds AlphaInBothHalves in
// the form it uses: the blends' is Sse2BlendVectors here (the benchmarks run
// the blend loops too); premultiply keeps its own.
#pragma once

#include <cstdint>

#include <emmintrin.h>

#if !defined(ORVANE_SIMD)
#error "define ORVANE_SIMD before including sse2_vectors.h"
#endif

namespace orvane {
namespace {

struct Sse2Vectors {
    using Vector = __m128i;
    static constexpr int32_t kPixels = 4;
    static constexpr uintptr_t kAlignment = 16;  // for Stream

    static ORVANE_SIMD Vector Load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static ORVANE_SIMD void Store(uint8_t* at, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
    static ORVANE_SIMD void Stream(uint8_t* at, Vector v) { _mm_stream_si128(reinterpret_cast<__m128i*>(at), v); }
    static ORVANE_SIMD Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static ORVANE_SIMD Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static ORVANE_SIMD Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static ORVANE_SIMD Vector Add32(Vector a, Vector b) { return _mm_add_epi32(a, b); }
    static ORVANE_SIMD Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static ORVANE_SIMD Vector Sub16(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static ORVANE_SIMD Vector MulLo16(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    static ORVANE_SIMD Vector MulHiU16(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
    static ORVANE_SIMD Vector Set32(uint32_t w) { return _mm_set1_epi32(static_cast<int32_t>(w)); }
    static ORVANE_SIMD Vector Set16(uint32_t w) { return _mm_set1_epi16(static_cast<int16_t>(w)); }
    template <int kBits>
    static ORVANE_SIMD Vector ShiftRight16(Vector v) { return _mm_srli_epi16(v, kBits); }
    template <int kBits>
    static ORVANE_SIMD Vector ShiftLeft16(Vector v) { return _mm_slli_epi16(v, kBits); }
};

struct Sse2BlendVectors : Sse2Vectors {
    // SSE2 has no byte shuffle: move the high bytes down in each 16-bit
    // half, then copy the high half (0, byte 3) of each pixel into both.
    static ORVANE_SIMD Vector AlphaInBothHalves(Vector s)
    {
        const Vector highs = _mm_srli_epi16(s, 8);
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(highs, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    }
};

}  // namespace
}  // namespace orvane
