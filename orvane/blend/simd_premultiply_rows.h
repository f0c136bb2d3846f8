// SPDX-License-Identifier: MIT
// The SIMD premultiply row loop, written once over an instruction set's
// traits. Included by exactly one source file per instruction set
// (premultiply_sse2.cpp, premultiply_avx2.cpp), after it has defined
//   ORVANE_SIMD        the attributes of every inline helper: the instruction
//                      set's target attribute and always_inline;
//   ORVANE_SIMD_ENTRY  the attributes of the row loop, the one function that
//                      is called, not inlined;
// and a traits type V with
//   Vector, kPixels (pixels per vector), Load and Store (unaligned), And, Or,
//   Add16, MulLo16, MulHiU16 (the high half of the unsigned 16-bit product),
//   Set32, Set16, ShiftRight16<n>, ShiftLeft16<n>, and AlphaInBothHalves
//   (byte 3 of each pixel, as a 16-bit value in both halves of its lane).
// Everything here lives in an anonymous namespace, so each including file
// gets its own copy compiled for its own instruction set.
//
// Why it equals (c * a + 127) / 255 for every c and a: with t = c * a + 128,
// (t + (t >> 8)) >> 8 is c * a / 255 rounded to nearest for every product of
// two bytes (the tests check all 65,536 pairs), and equals (t * 257) >> 16,
// one high-half multiply. Each step fits an unsigned 16-bit lane: c * a <=
// 65025, t <= 65153. Red and blue share a multiply, each in its own 16-bit
// half of the pixel, as do green and alpha, whose result is dropped: the
// alpha byte is kept as it was. The row's last pixels, fewer than a vector,
// run the plain formula itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include <xmmintrin.h>

#include "orvane/blend/blend_loop.h"
#include "orvane/blend/premultiply.h"

#if !defined(ORVANE_SIMD) || !defined(ORVANE_SIMD_ENTRY)
#error "define ORVANE_SIMD and ORVANE_SIMD_ENTRY before including simd_premultiply_rows.h"
#endif

namespace orvane {
namespace {

// Each 16-bit lane x (at most 65025): x / 255 rounded to nearest.
template <typename V>
ORVANE_SIMD typename V::Vector DivideBy255(typename V::Vector x)
{
    return V::MulHiU16(V::Add16(x, V::Set16(128)), V::Set16(257));
}

template <typename V>
ORVANE_SIMD typename V::Vector PremultiplyVector(typename V::Vector p)
{
    const auto alphas = V::AlphaInBothHalves(p);
    const auto redBlue = DivideBy255<V>(V::MulLo16(V::And(p, V::Set32(0x00FF00FF)), alphas));
    // Low halves: green; the high halves (alpha times itself) are masked away.
    const auto green = DivideBy255<V>(V::MulLo16(V::template ShiftRight16<8>(p), alphas));
    return V::Or(V::Or(redBlue, V::And(V::template ShiftLeft16<8>(green), V::Set32(0x0000FF00))),
                 V::And(p, V::Set32(0xFF000000u)));
}

// The vector of pixels from `column` on, in place.
template <typename V>
ORVANE_SIMD void PremultiplyAt(uint8_t* row, int32_t column)
{
    V::Store(row + 4 * column, PremultiplyVector<V>(V::Load(row + 4 * column)));
}

// The 16 pixels (one 64-byte line) from `column` on, as kVector vectors.
template <typename V, size_t... kVector>
ORVANE_SIMD void PremultiplyLine(uint8_t* row, int32_t column, std::index_sequence<kVector...>)
{
    (PremultiplyAt<V>(row, column + static_cast<int32_t>(kVector) * V::kPixels), ...);
}

constexpr int32_t kLinePixels = 16;

// kLarge: an area from memory, whose lines are asked for a page ahead (see
// kPrefetchBytes); the loads alone keep too few lines in flight. Integer
// arithmetic: the address may lie past the rows, where a prefetch does no
// harm. Then whole vectors, then plain pixels.
template <typename V, bool kLarge>
ORVANE_SIMD_ENTRY void PremultiplySimdRows(const PixelRows& area)
{
    static_assert(kLinePixels % V::kPixels == 0, "whole vectors per line");
    uint8_t* row = area.first;
    for (int32_t y = 0; y < area.rows; ++y, row += area.stride) {
        int32_t x = 0;
        if constexpr (kLarge) {
            const int32_t lineEnd = area.columns & ~(kLinePixels - 1);
            for (; x < lineEnd; x += kLinePixels) {
                _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(row + 4 * x) + kPrefetchBytes),
                             _MM_HINT_T0);
                PremultiplyLine<V>(row, x, std::make_index_sequence<kLinePixels / V::kPixels>());
            }
        }
        const int32_t vectorEnd = x + ((area.columns - x) & ~(V::kPixels - 1));
        for (; x < vectorEnd; x += V::kPixels) PremultiplyAt<V>(row, x);
        for (; x < area.columns; ++x) StorePixel(row + 4 * x, PremultiplyPixel(LoadPixel<uint32_t>(row + 4 * x)));
    }
}

// Called without the instruction set: only picks the variant.
template <typename V>
void PremultiplySimd(const PixelRows& area)
{
    if (int64_t{area.rows} * area.columns >= kLargeAreaPixels) {
        PremultiplySimdRows<V, true>(area);
    } else {
        PremultiplySimdRows<V, false>(area);
    }
}

}  // namespace
}  // namespace orvane
