// SPDX-License-Identifier: MIT
// Premultiply and FillAlpha: the rounding for every (colour, alpha) pair,
// every engine bit-equal to the plain loop on every pair and on random rows
// with odd widths, strides and starts, small and large, and nothing outside
// the area touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engines.h"
#include "orvane/blend/blend_loop.h"
#include "orvane/blend/premultiply.h"
#include "tests/support/split_mix.h"

namespace orvane {
namespace {

using orvane_test::AvailableEngines;

TEST(Premultiply, ChannelIsTheNearestIntegerForEveryPair)
{
    for (uint32_t c = 0; c < 256; ++c) {
        for (uint32_t a = 0; a < 256; ++a) {
            // |255 r - c a| < 255 / 2, the definition of rounding to nearest.
            const int32_t error = 255 * static_cast<int32_t>(PremultiplyChannel(c, a)) - static_cast<int32_t>(c * a);
            ASSERT_LE(2 * std::abs(error), 255) << c << " " << a;
        }
    }
    EXPECT_EQ(0x80402010u, PremultiplyPixel(0x80804020u));
    EXPECT_EQ(0xFF336699u, PremultiplyPixel(0xFF336699u));
    EXPECT_EQ(0x00000000u, PremultiplyPixel(0x00FFFFFFu));
}

// Rows with guard bytes before, between (stride padding) and after.
struct Rows {
    Rows(int32_t columns, int32_t rows, int32_t padding, int32_t offset, uint32_t seed)
        : area{nullptr, 4 * columns + padding, rows, columns},
          memory(static_cast<size_t>(area.stride) * (rows + 2) + offset)
    {
        orvane_test::SplitMix random(seed);
        for (uint8_t& byte : memory) byte = static_cast<uint8_t>(random.Word());
        area.first = memory.data() + area.stride + offset;
    }
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        uint32_t p;
        std::memcpy(&p, area.first + y * area.stride + 4 * x, 4);
        return p;
    }
    void SetPixel(int32_t x, int32_t y, uint32_t p) { std::memcpy(area.first + y * area.stride + 4 * x, &p, 4); }

    PixelRows area;
    std::vector<uint8_t> memory;
};

TEST(Premultiply, EveryEngineGivesThePlainPixelForEveryPairInEveryChannel)
{
    for (BlendEngine engine : AvailableEngines()) {
        SCOPED_TRACE(BlendEngineName(engine));
        // Row a, column c: c in red, 255 - c in green, c ^ 0x5A in blue, so
        // each channel position meets every colour byte with every alpha.
        Rows rows(256, 256, 0, 0, 1);
        for (int32_t a = 0; a < 256; ++a) {
            for (int32_t c = 0; c < 256; ++c) rows.SetPixel(c, a, a << 24 | c << 16 | (255 - c) << 8 | (c ^ 0x5A));
        }
        ASSERT_TRUE(PremultiplyWith(engine, rows.area));
        for (uint32_t a = 0; a < 256; ++a) {
            for (uint32_t c = 0; c < 256; ++c) {
                const uint32_t expected = a << 24 | PremultiplyChannel(c, a) << 16 |
                                          PremultiplyChannel(255 - c, a) << 8 | PremultiplyChannel(c ^ 0x5A, a);
                ASSERT_EQ(expected, rows.Pixel(c, a)) << "c " << c << " a " << a;
            }
        }
    }
}

TEST(Premultiply, RandomRowsMatchThePlainLoopAndNothingElseChanges)
{
    orvane_test::SplitMix random(20261218);
    for (int round = 0; round < 200; ++round) {
        const int32_t columns = random.Between(0, 70);
        const int32_t height = random.Between(0, 6);
        const int32_t padding = random.Between(0, 3) * 4 + random.Between(0, 3);
        const int32_t offset = random.Between(0, 3);
        const uint32_t seed = random.Word();
        Rows reference(columns, height, padding, offset, seed);
        PremultiplyPlain(reference.area);
        for (BlendEngine engine : AvailableEngines()) {
            Rows rows(columns, height, padding, offset, seed);
            ASSERT_TRUE(PremultiplyWith(engine, rows.area));
            ASSERT_EQ(reference.memory, rows.memory)
                << BlendEngineName(engine) << ": " << columns << "x" << height << " padding " << padding
                << " offset " << offset;
        }
        // The plain loop itself against the formula, and the guards kept.
        Rows original(columns, height, padding, offset, seed);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < columns; ++x) original.SetPixel(x, y, PremultiplyPixel(original.Pixel(x, y)));
        }
        ASSERT_EQ(original.memory, reference.memory);
    }
}

// An area of kLargeAreaPixels and more takes the prefetching loop: rows of
// whole 64-byte lines, then vectors, then plain pixels, from an odd start.
TEST(Premultiply, LargeAreasMatchThePlainLoopAndNothingElseChanges)
{
    static_assert(int64_t{1030} * 1020 >= kLargeAreaPixels, "the large loop");
    Rows reference(1030, 1020, 7, 1, 5);
    PremultiplyPlain(reference.area);
    for (BlendEngine engine : AvailableEngines()) {
        Rows rows(1030, 1020, 7, 1, 5);
        ASSERT_TRUE(PremultiplyWith(engine, rows.area));
        EXPECT_TRUE(reference.memory == rows.memory) << BlendEngineName(engine);
    }
}

TEST(FillAlpha, SetsOnlyTheAlphaBytesOfTheArea)
{
    Rows rows(5, 3, 6, 1, 7);
    const std::vector<uint8_t> before = rows.memory;
    FillAlpha(rows.area, 0xFF);
    for (size_t i = 0; i < before.size(); ++i) {
        const ptrdiff_t at = rows.memory.data() + i - rows.area.first;
        const ptrdiff_t y = at >= 0 ? at / rows.area.stride : -1;
        const ptrdiff_t inRow = at >= 0 ? at % rows.area.stride : -1;
        const bool alphaByte = y >= 0 && y < 3 && inRow < 20 && inRow % 4 == 3;
        EXPECT_EQ(alphaByte ? 0xFF : before[i], rows.memory[i]) << i;
    }
}

}  // namespace
}  // namespace orvane
