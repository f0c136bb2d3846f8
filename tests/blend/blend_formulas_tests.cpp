// SPDX-License-Identifier: MIT
// The pixel operations against values worked out by hand, and the
// properties that hold for every input.
#include <gtest/gtest.h>

#include <cstdint>

#include "orvane/blend/blend_formulas.h"

namespace orvane {
namespace {

// Checks the pixel formulas directly on pixel words, without views or engines. One test runs a
// table that pairs expressions with results computed by hand; the others sweep alphas, backgrounds
// or 16-bit pixels and check relations that must hold between formulas. The tests share no state,
// so their order does not matter.
struct Value {
    const char* expression;
    uint32_t actual;
    uint32_t expected;
};
// The # operator keeps the expression's source text, so a failing row names itself. Commas inside
// call parentheses are fine; one in a bare template argument list would split the macro argument.
#define VALUE(expression, expected)                                                                          \
    {                                                                                                        \
#expression, (expression), (expected)                                                                \
    }

TEST(BlendFormulas, ValuesWorkedOutByHand)
{
    // In the first row source alpha 128 leaves the background weight 256 - 128 = 128, so red is
    // (255 * 128 + 64 * 256) / 256 = 191, 0xBF. An opaque source at alpha 100 gets weights 101 and
    // 155.
    static const Value values[] = {
        VALUE(BlendPremultiplied(0x80402010, 0x00FFFFFF), 0x00BF9F8F),
        // A' = 64: weights 128 and 191.
        VALUE(BlendPremultipliedFaded(0x80402010, 0x00FFFFFF, 127), 0x00DECEC6),
        VALUE(BlendPremultipliedFaded(0x80402010, 0x00FFFFFF, 0), 0x00FEFEFE),
        // The background's alpha byte is dropped.
        VALUE(BlendPremultiplied(0x00000000, 0x12345678), 0x00345678),
        VALUE(BlendOpaqueFaded(0x00FF0000, 0x000000FF, 100), 0x0064009A),
        // Even alpha 0 lets 1/256 of the source through.
        VALUE(BlendOpaqueFaded(0x00FF0000, 0x000000FF, 0), 0x000000FE),
        VALUE(BlendOpaqueFaded(0x00FF0000, 0x000000FF, 254), 0x00FE0000),
        VALUE(BlendOpaqueFaded(0x00FFFFFF, 0x00000000, 100), 0x00646464),
        VALUE(Widen565(0xF81F), 0x00F800F8),
        VALUE(Widen565(0x8410), 0x00808080),
        VALUE(Widen565(0xFFFF), 0x00F8FCF8),
        VALUE(Narrow565(0x00FF8040), 0xFC08),
        VALUE(Narrow565(0x00070307), 0),
        VALUE(Narrow565(0x00FFFFFF), 0xFFFF),
        VALUE(Narrow565(0xFF000000), 0),
        // 5-6-5 over 5-6-5 into both depths.
        VALUE(BlendOpaqueFaded(Widen565(0xF800), Widen565(0x001F), 100), 0x00610096),
        VALUE(Narrow565(BlendOpaqueFaded(Widen565(0xF800), Widen565(0x001F), 100)), 0x6012),
        VALUE(Narrow565(BlendPremultiplied(0x80402010, Widen565(0xFFFF))), 0xBCF1),
        // Malformed (colour above alpha): the blue lane's carry reaches red's
        // discarded low byte; nothing is clamped.
        VALUE(BlendPremultiplied(0x00FF00FF, 0x00FF00FF), 0x00FE00FE),
        VALUE(BlendPremultiplied(0x00FFFFFF, 0x00FFFFFF), 0x00FEFEFE),
        VALUE(BlendPremultiplied(0x0000FF00, 0x0000FF00), 0x0000FE00),
        // Red's sum 255 plus blue's carry: red shows 1, not 0.
        VALUE(BlendPremultiplied(0x010000FF, 0x000100FF), 0x000100FD),
        VALUE(MixColour(0x00123456, 0x00654321, 0, 256), 0x00654321),
        VALUE(ConvertOpaque<uint32_t>(uint32_t{0xAB123456}), 0x00123456),
        VALUE(ConvertOpaque<uint16_t>(uint32_t{0xAB123456}), Narrow565(0x123456)),
        VALUE(ConvertOpaque<uint32_t>(uint16_t{0xFFFF}), 0x00F8FCF8),
        VALUE(ConvertOpaque<uint16_t>(uint16_t{0x1234}), 0x1234),
    };
    for (const Value& v : values) {
        EXPECT_EQ(v.actual, v.expected) << std::hex << v.expression;
    }
}

TEST(BlendFormulas, OpaquePremultipliedSourceHidesEveryBackground)
{
    // Source alpha 255 leaves the background weight 1, which adds at most 255 to multiples of 256
    // and vanishes in the division. The step of 7 is odd, so the blue byte still takes all 256
    // values.
    for (uint32_t b = 0; b < (1u << 24); b += 7) {
        ASSERT_EQ(BlendPremultiplied(0xFF336699, b | 0x5A000000), 0x00336699u) << std::hex << b;
    }
}

TEST(BlendFormulas, AlphaBytesOfOpaqueInputsNeverMatter)
{
    for (int k = 0; k < 255; ++k) {
        const uint8_t alpha = static_cast<uint8_t>(k);
        // Black colours make a leak of either alpha byte show as a nonzero result.
        ASSERT_EQ(BlendOpaqueFaded(0xAB000000, 0xCD000000, alpha), 0u) << k;
        ASSERT_EQ(BlendOpaqueFaded(0xAB123456, 0xCD654321, alpha),
                  BlendOpaqueFaded(0x00123456, 0x00654321, alpha))
            << k;
    }
}

TEST(BlendFormulas, OpaqueSourceAtFullScaledAlphaGivesTheOpaqueWeights)
{
    // A = 255 scales to exactly alpha, so both faded blends agree.
    for (int k = 0; k < 255; ++k) {
        const uint8_t alpha = static_cast<uint8_t>(k);
        for (uint32_t c : {0x00000000u, 0x00FFFFFFu, 0x00808080u, 0x0012AB34u}) {
            // At alpha 100, 255 * 101 / 256 rounds down to 100, so the background weight is 155 on
            // both sides.
            ASSERT_EQ(BlendPremultipliedFaded(0xFF000000 | c, 0x00FEDCBA, alpha),
                      BlendOpaqueFaded(c, 0x00FEDCBA, alpha))
                << k;
        }
    }
}

TEST(BlendFormulas, NarrowUndoesWidenForEvery565Pixel)
{
    for (uint32_t p = 0; p < 65536; ++p) {
        ASSERT_EQ(Narrow565(Widen565(p)), p) << std::hex << p;
        // Widening leaves the low 3, 2 and 3 bits zero instead of repeating the top bits there.
        ASSERT_EQ(Widen565(p) & 0xFF070307u, 0u) << std::hex << p;
    }
}

}  // namespace
}  // namespace orvane
