// SPDX-License-Identifier: MIT
// The AVX2 operations the SIMD loops are written over (simd_blend_rows.h,
// simd_premultiply_rows.h): 256-bit vectors, eight pixels each. Included by
// the AVX2 source files only, after they have defined ORVANE_SIMD (the
// target attribute and always_inline). Each loop adds AlphaInBothHalves in
// the form it uses: the blends' is Avx2BlendVectors here (the benchmarks run
// the blend loops too); premultiply keeps its own.
#pragma once

#include <cstdint>

#include <immintrin.h>

#if !defined(ORVANE_SIMD)
#error "define ORVANE_SIMD before including avx2_vectors.h"
#endif

namespace orvane {
namespace {

struct Avx2Vectors {
    using Vector = __m256i;
    static constexpr int32_t kPixels = 8;
    static constexpr uintptr_t kAlignment = 32;  // for Stream

    static ORVANE_SIMD Vector Load(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static ORVANE_SIMD void Store(uint8_t* at, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }
    static ORVANE_SIMD void Stream(uint8_t* at, Vector v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(at), v); }
    static ORVANE_SIMD Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static ORVANE_SIMD Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static ORVANE_SIMD Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static ORVANE_SIMD Vector Add32(Vector a, Vector b) { return _mm256_add_epi32(a, b); }
    static ORVANE_SIMD Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static ORVANE_SIMD Vector Sub16(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static ORVANE_SIMD Vector MulLo16(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static ORVANE_SIMD Vector MulHiU16(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
    static ORVANE_SIMD Vector Set32(uint32_t w) { return _mm256_set1_epi32(static_cast<int32_t>(w)); }
    static ORVANE_SIMD Vector Set16(uint32_t w) { return _mm256_set1_epi16(static_cast<int16_t>(w)); }
    template <int kBits>
    static ORVANE_SIMD Vector ShiftRight16(Vector v) { return _mm256_srli_epi16(v, kBits); }
    template <int kBits>
    static ORVANE_SIMD Vector ShiftLeft16(Vector v) { return _mm256_slli_epi16(v, kBits); }
};

struct Avx2BlendVectors : Avx2Vectors {
    // One byte shuffle: byte 3 into the low byte of both halves, zero above
    // it (index 0x80 writes 0).
    static ORVANE_SIMD Vector AlphaInBothHalves(Vector s)
    {
        const Vector alphaBytes =
            _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128, 3,
                             -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
        return _mm256_shuffle_epi8(s, alphaBytes);
    }
};

}  // namespace
}  // namespace orvane
