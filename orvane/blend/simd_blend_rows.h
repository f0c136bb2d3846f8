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

// The line kPrefetchBytes after `at`, asked for early. Integer arithmetic:
// the address may lie past the view, where a prefetch does no harm.
ORVANE_SIMD void Prefetch(const uint8_t* at)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(at) + kPrefetchBytes),
                 _MM_HINT_T0);
}

// The vector of pixels from `column` on.
template <typename V, bool kLarge, typename Operation>
ORVANE_SIMD void BlendVector(const Operation& operation, uint8_t* destinationRow, const uint8_t* sourceRow,
                             const uint8_t* backgroundRow, int32_t column)
{
    const auto s = V::Load(sourceRow + 4 * column);
    const auto b = V::Load(backgroundRow + 4 * column);
    if constexpr (kLarge) {
        V::Stream(destinationRow + 4 * column, operation(s, b));
    } else {
        V::Store(destinationRow + 4 * column, operation(s, b));
    }
}

// The 16 pixels (one 64-byte line) from `column` on, as kVector vectors.
template <typename V, bool kLarge, typename Operation, size_t... kVector>
ORVANE_SIMD void BlendLine(const Operation& operation, uint8_t* destinationRow, const uint8_t* sourceRow,
                           const uint8_t* backgroundRow, int32_t column, std::index_sequence<kVector...>)
{
    (BlendVector<V, kLarge>(operation, destinationRow, sourceRow, backgroundRow,
                            column + static_cast<int32_t>(kVector) * V::kPixels),
     ...);
}

constexpr int32_t kLinePixels = 16;

// kLarge: an area that comes from memory, not from the cache (see
// IsLargeArea). Its vectors go out with streaming stores, which need the
// destination aligned to V::kAlignment, so each row starts with plain pixels
// up to that boundary; and each 64-byte line of source and background is
// prefetched kPrefetchBytes ahead. Then whole vectors, then plain pixels.
template <typename V, typename Operation, bool kLarge>
ORVANE_SIMD_ENTRY void SimdRows(const BlendArea& area, uint8_t alpha)
{
    static_assert(kLinePixels % V::kPixels == 0, "whole vectors per line");
    const Operation operation(alpha);
    uint8_t* destinationRow = area.destination;
    const uint8_t* sourceRow = area.source;
    const uint8_t* backgroundRow = area.background;
    for (int32_t row = 0; row < area.rows; ++row) {
        int32_t column = 0;
        if constexpr (kLarge) {
            // pixels to the next boundary: (kAlignment - address % kAlignment) % kAlignment / 4
            const uintptr_t toBoundary = (0u - reinterpret_cast<uintptr_t>(destinationRow)) % V::kAlignment / 4;
            column = toBoundary < static_cast<uintptr_t>(area.columns) ? static_cast<int32_t>(toBoundary)
                                                                       : area.columns;
            PlainPixels<Operation>(destinationRow, sourceRow, backgroundRow, 0, column, alpha);
            const int32_t lineEnd = column + ((area.columns - column) & ~(kLinePixels - 1));
            for (; column < lineEnd; column += kLinePixels) {
                Prefetch(sourceRow + 4 * column);
                Prefetch(backgroundRow + 4 * column);
                BlendLine<V, kLarge>(operation, destinationRow, sourceRow, backgroundRow, column,
                                     std::make_index_sequence<kLinePixels / V::kPixels>());
            }
        }
        const int32_t vectorEnd = column + ((area.columns - column) & ~(V::kPixels - 1));
        for (; column < vectorEnd; column += V::kPixels) {
            BlendVector<V, kLarge>(operation, destinationRow, sourceRow, backgroundRow, column);
        }
        PlainPixels<Operation>(destinationRow, sourceRow, backgroundRow, column, area.columns, alpha);
        destinationRow += area.destinationStride;
        sourceRow += area.sourceStride;
        backgroundRow += area.backgroundStride;
    }
    if constexpr (kLarge) _mm_sfence();
}

// Called without the instruction set: only picks the variant.
template <typename V, template <typename> class Operation>
void SimdLoop(const BlendArea& area, uint8_t alpha)
{
    if (IsLargeArea(area)) {
        SimdRows<V, Operation<V>, true>(area, alpha);
    } else {
        SimdRows<V, Operation<V>, false>(area, alpha);
    }
}

}  // namespace
}  // namespace orvane
