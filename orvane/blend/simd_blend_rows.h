// SPDX-License-Identifier: MIT
// The SIMD row loop and the compositor's three operations, written once over
// an instruction set's traits. Included by exactly one source file per
// instruction set (blend_sse2.cpp, blend_avx2.cpp), after it has defined
//   ORVANE_SIMD        the attributes of every inline helper: the instruction
//                      set's target attribute and always_inline;
//   ORVANE_SIMD_ENTRY  the attributes of the row loop, the one function that
//                      is called, not inlined;
// and a traits type V with
//   Vector, kPixels (pixels per vector), kAlignment (bytes a streaming store
//   needs), Load (unaligned), Store (unaligned), Stream (aligned,
//   non-temporal), And, Or, Xor, Add32, Add16, Sub16, MulLo16, Set32, Set16,
//   ShiftRight16<n>, ShiftLeft16<n>, and AlphaInBothHalves (byte 3 of each
//   pixel, for a pixel its alpha byte A, as a 16-bit value in both halves of
//   its 32-bit lane).
// Everything here lives in an anonymous namespace, so each including file
// gets its own copy compiled for its own instruction set.
//
// Why the vectors match the plain word arithmetic of blend_formulas.h bit
// for bit, for every input, malformed premultiplied pixels included:
// - Every weight is at most 256 and every channel at most 255, so each
//   16-bit product (at most 65280) is exact: MulLo16 loses nothing.
// - The plain formulas compute (c & 0x00FF00FF) * w as one 32-bit word. With
//   w the same in both 16-bit halves, that word is the two 16-bit products
//   side by side, and a 32-bit add (Add32) of two such words is the plain
//   sum, the blue half's carry into red included.
// - Green's result is bits 8-15 of its sum; a wrapping 16-bit add (Add16)
//   keeps bits 0-15 exactly.
// - Shifting within 16-bit halves then recombining with masks gives the
//   plain (sum >> 8) & mask, since each mask selects bits that lie wholly in
//   one half.
// - A * (alpha + 1) < 65536, so the faded operation's 16-bit product of A
//   and alpha + 1 is exact too, and its high byte is the plain
//   (A * (alpha + 1)) >> 8.
// The heads and tails of rows run the plain formulas themselves.
#pragma once

#include <cstdint>
#include <utility>

#include <xmmintrin.h>

#include "orvane/blend/blend_formulas.h"
#include "orvane/blend/blend_loop.h"

#if !defined(ORVANE_SIMD) || !defined(ORVANE_SIMD_ENTRY)
#error "define ORVANE_SIMD and ORVANE_SIMD_ENTRY before including simd_blend_rows.h"
#endif

namespace orvane {
namespace {

// Each channel: (b * wb + s * ws) / 256, truncated; wb and ws the same value
// in both 16-bit halves of each pixel's lane.
template <typename V>
ORVANE_SIMD typename V::Vector Mix(typename V::Vector s, typename V::Vector b, typename V::Vector ws,
                                   typename V::Vector wb)
{
    const auto redBlue = V::Set32(0x00FF00FF);
    const auto green = V::Set32(0x0000FF00);
    const auto rb = V::Add32(V::MulLo16(V::And(b, redBlue), wb), V::MulLo16(V::And(s, redBlue), ws));
    // Low half: green * w; the high half (alpha * w) is masked away.
    const auto g =
        V::Add16(V::MulLo16(V::template ShiftRight16<8>(b), wb), V::MulLo16(V::template ShiftRight16<8>(s), ws));
    // (rb >> 8) & 0x00FF00FF: the top byte of each half, moved down.
    return V::Or(V::template ShiftRight16<8>(rb), V::And(g, green));
}

// Mix with source weight 256: each channel s + b * wb / 256, truncated.
// The source's products are shifts: (s & 0x00FF00FF) * 256 is s shifted
// left a byte within each 16-bit half (green and alpha fall out), and
// green * 256 is green where it already stands, s & 0x0000FF00.
template <typename V>
ORVANE_SIMD typename V::Vector MixFullSource(typename V::Vector s, typename V::Vector b, typename V::Vector wb)
{
    const auto redBlue = V::Set32(0x00FF00FF);
    const auto green = V::Set32(0x0000FF00);
    const auto rb = V::Add32(V::MulLo16(V::And(b, redBlue), wb), V::template ShiftLeft16<8>(s));
    const auto g = V::Add16(V::MulLo16(V::template ShiftRight16<8>(b), wb), V::And(s, green));
    return V::Or(V::template ShiftRight16<8>(rb), V::And(g, green));
}

// Operations: a vector form and the plain formula for the rest of the row.
template <typename V>
struct PremultipliedOver {
    using Vector = typename V::Vector;
    ORVANE_SIMD explicit PremultipliedOver(uint8_t) {}
    // background weight 256 - A
    ORVANE_SIMD Vector operator()(Vector s, Vector b) const
    {
        return MixFullSource<V>(s, b, V::Sub16(V::Set16(256), V::AlphaInBothHalves(s)));
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t) { return BlendPremultiplied(s, b); }
};

template <typename V>
struct PremultipliedFaded {
    using Vector = typename V::Vector;
    Vector sourceWeight;
    ORVANE_SIMD explicit PremultipliedFaded(uint8_t alpha) : sourceWeight(V::Set16(alpha + 1)) {}
    // background weight 255 - A', A' = A * (alpha + 1) / 256
    ORVANE_SIMD Vector operator()(Vector s, Vector b) const
    {
        // (green, A) * (alpha + 1), one product for two uses: its low halves
        // are the source's green term, byte 3 of each pixel is A'. As
        // A' <= 255, 255 - A' is A' ^ 255, which leaves the constant intact.
        const Vector sourceHigh = V::MulLo16(V::template ShiftRight16<8>(s), sourceWeight);
        const Vector wb = V::Xor(V::AlphaInBothHalves(sourceHigh), V::Set16(255));
        const auto redBlue = V::Set32(0x00FF00FF);
        const auto green = V::Set32(0x0000FF00);
        const auto rb =
            V::Add32(V::MulLo16(V::And(b, redBlue), wb), V::MulLo16(V::And(s, redBlue), sourceWeight));
        const auto g = V::Add16(V::MulLo16(V::template ShiftRight16<8>(b), wb), sourceHigh);
        return V::Or(V::template ShiftRight16<8>(rb), V::And(g, green));
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t alpha)
    {
        return BlendPremultipliedFaded(s, b, alpha);
    }
};

template <typename V>
struct OpaqueFaded {
    using Vector = typename V::Vector;
    Vector sourceWeight;
    Vector backgroundWeight;
    ORVANE_SIMD explicit OpaqueFaded(uint8_t alpha)
        : sourceWeight(V::Set16(alpha + 1)), backgroundWeight(V::Set16(255 - alpha))
    {
    }
    ORVANE_SIMD Vector operator()(Vector s, Vector b) const
    {
        return Mix<V>(s, b, sourceWeight, backgroundWeight);
    }
    static uint32_t Plain(uint32_t s, uint32_t b, uint8_t alpha) { return BlendOpaqueFaded(s, b, alpha); }
};

// The line kAhead bytes after `at`, asked for early. Integer arithmetic:
// the address may lie past the view, where a prefetch does no harm.
template <uintptr_t kAhead>
ORVANE_SIMD void Prefetch(const uint8_t* at)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(at) + kAhead), _MM_HINT_T0);
}

// The vector of pixels from `column` on.
template <typename V, bool kStream, typename Operation>
ORVANE_SIMD void BlendVector(const Operation& operation, uint8_t* destinationRow, const uint8_t* sourceRow,
                             const uint8_t* backgroundRow, int32_t column)
{
    const auto s = V::Load(sourceRow + 4 * column);
    const auto b = V::Load(backgroundRow + 4 * column);
    if constexpr (kStream) {
        V::Stream(destinationRow + 4 * column, operation(s, b));
    } else {
        V::Store(destinationRow + 4 * column, operation(s, b));
    }
}

// The pixels of kLines 64-byte lines from `column` on, as kVector vectors,
// each line of source and background asked for kAhead bytes ahead first.
template <typename V, bool kStream, uintptr_t kAhead, int32_t kLines, typename Operation, size_t... kVector>
ORVANE_SIMD void BlendLines(const Operation& operation, uint8_t* destinationRow, const uint8_t* sourceRow,
                            const uint8_t* backgroundRow, int32_t column, std::index_sequence<kVector...>)
{
    for (int32_t line = 0; line < kLines; ++line) {
        Prefetch<kAhead>(sourceRow + 4 * column + 64 * line);
        Prefetch<kAhead>(backgroundRow + 4 * column + 64 * line);
    }
    (BlendVector<V, kStream>(operation, destinationRow, sourceRow, backgroundRow,
                             column + static_cast<int32_t>(kVector) * V::kPixels),
     ...);
}

constexpr int32_t kLinePixels = 16;

// The form of AreaSizeOf (blend_loop.h). Cached and large areas start each
// row with plain pixels up to the destination's next V::kAlignment boundary
// (streaming stores need it; ordinary ones then never split a line), then
// take whole steps of lines: large areas one line a step with streaming
// stores, prefetched kPrefetchBytes ahead, cached areas two lines a step
// with ordinary stores, prefetched kCachedPrefetchBytes ahead. Then whole
// vectors, then plain pixels.
template <typename V, typename Operation, AreaSize kSize>
ORVANE_SIMD_ENTRY void SimdRows(const BlendArea& area, uint8_t alpha)
{
    static_assert(kLinePixels % V::kPixels == 0, "whole vectors per line");
    constexpr bool kStream = kSize == AreaSize::Large;
    constexpr int32_t kLines = kSize == AreaSize::Large ? 1 : 2;
    constexpr uintptr_t kAhead = kSize == AreaSize::Large ? kPrefetchBytes : kCachedPrefetchBytes;
    constexpr int32_t kStepPixels = kLines * kLinePixels;
    const Operation operation(alpha);
    uint8_t* destinationRow = area.destination;
    const uint8_t* sourceRow = area.source;
    const uint8_t* backgroundRow = area.background;
    for (int32_t row = 0; row < area.rows; ++row) {
        int32_t column = 0;
        if constexpr (kSize != AreaSize::Small) {
            // pixels to the next boundary: (kAlignment - address % kAlignment) % kAlignment / 4
            const uintptr_t toBoundary = (0u - reinterpret_cast<uintptr_t>(destinationRow)) % V::kAlignment / 4;
            column = toBoundary < static_cast<uintptr_t>(area.columns) ? static_cast<int32_t>(toBoundary)
                                                                       : area.columns;
            PlainPixels<Operation>(destinationRow, sourceRow, backgroundRow, 0, column, alpha);
            const int32_t stepEnd = column + (area.columns - column) / kStepPixels * kStepPixels;
            for (; column < stepEnd; column += kStepPixels) {
                BlendLines<V, kStream, kAhead, kLines>(operation, destinationRow, sourceRow, backgroundRow, column,
                                                       std::make_index_sequence<kStepPixels / V::kPixels>());
            }
        }
        const int32_t vectorEnd = column + ((area.columns - column) & ~(V::kPixels - 1));
        for (; column < vectorEnd; column += V::kPixels) {
            BlendVector<V, kStream>(operation, destinationRow, sourceRow, backgroundRow, column);
        }
        PlainPixels<Operation>(destinationRow, sourceRow, backgroundRow, column, area.columns, alpha);
        destinationRow += area.destinationStride;
        sourceRow += area.sourceStride;
        backgroundRow += area.backgroundStride;
    }
    if constexpr (kStream) _mm_sfence();
}

// Called without the instruction set: only picks the form.
template <typename V, template <typename> class Operation>
void SimdLoop(const BlendArea& area, uint8_t alpha)
{
    switch (AreaSizeOf(area)) {
    case AreaSize::Small: SimdRows<V, Operation<V>, AreaSize::Small>(area, alpha); break;
    case AreaSize::Cached: SimdRows<V, Operation<V>, AreaSize::Cached>(area, alpha); break;
    case AreaSize::Large: SimdRows<V, Operation<V>, AreaSize::Large>(area, alpha); break;
    }
}

}  // namespace
}  // namespace orvane
