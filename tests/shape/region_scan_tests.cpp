// SPDX-License-Identifier: MIT
// The run scan that region building rests on: the exact block it lays out
// for the system (header, bounds, runs, byte size), its capacity and growth,
// and its refusals, for every engine this processor runs, each against a
// reference written plainly. Platform-free: runs on the host under the
// sanitizers and on the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "orvane/shape/region_scan.h"
#include "shape_image.h"
#include "tests/support/printers.h"

using orvane::AlphaVisibility;
using orvane::ColorKeyVisibility;
using orvane::PixelView;
using orvane::Rect;
using orvane::RectArray;
using orvane::RegionBlockSize;
using orvane::RegionHeader;
using orvane::ScanEngine;
using orvane::ScanRegionRuns;
using orvane::ScanRegionRunsWith;
using orvane_test::Random;
using orvane_test::Rule;
using orvane_test::TestImage;

namespace {

std::vector<ScanEngine> Engines()
{
    std::vector<ScanEngine> engines;
    for (ScanEngine engine : {ScanEngine::Plain, ScanEngine::Sse2, ScanEngine::Avx2})
        if (orvane::ScanEngineAvailable(engine)) engines.push_back(engine);
    return engines;
}

RegionHeader HeaderOf(const RectArray& rects)
{
    RegionHeader header;
    std::memcpy(&header, rects.data(), sizeof header);
    return header;
}

std::vector<Rect> RunsOf(const RectArray& rects)
{
    return std::vector<Rect>(rects.data() + 2, rects.data() + rects.count());
}

// The whole block: header, bounds (always the whole image), the runs in
// order, and the byte size that goes with them.
void ExpectBlock(const RectArray& rects, const PixelView& view, const std::vector<Rect>& runs)
{
    ASSERT_GE(rects.count(), 2u);
    const RegionHeader header = HeaderOf(rects);
    EXPECT_EQ(32u, header.dwSize);
    EXPECT_EQ(1u, header.iType);
    EXPECT_EQ(runs.size(), header.nCount);
    EXPECT_EQ(0u, header.nRgnSize);
    EXPECT_EQ((Rect{0, 0, view.width, view.height}), rects.data()[1]);
    EXPECT_EQ(32 + 16 * runs.size(), RegionBlockSize(rects));
    EXPECT_EQ(runs, RunsOf(rects));
}

// An image drawn as text, '#' visible and '.' not, under the alpha rule:
// visible pixels carry alpha 1 and colour 0, hidden ones alpha 0 and white.
struct Picture {
    std::vector<uint32_t> pixels;
    PixelView view;
    explicit Picture(const std::vector<std::string>& rows)
    {
        const int32_t width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
        for (const std::string& row : rows)
            for (char c : row) pixels.push_back(c == '#' ? 0x01000000u : 0x00FFFFFFu);
        pixels.push_back(0);  // keeps bits non-null for empty pictures
        view = PixelView{width, static_cast<int32_t>(rows.size()), 4 * width,
                         reinterpret_cast<uint8_t*>(pixels.data()), orvane::Argb32Premultiplied};
    }
};

TEST(RegionScan, LaysOutHeaderBoundsAndOneRectanglePerRunInScanOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<Rect> runs;
    };
    const Case cases[] = {
        {"two runs, then an empty row", {"##.#", "...."}, {{0, 0, 2, 1}, {3, 0, 4, 1}}},
        {"fully visible: one run per row", {"###", "###", "###"}, {{0, 0, 3, 1}, {0, 1, 3, 2}, {0, 2, 3, 3}}},
        {"alternating pixels", {"#.#.#"}, {{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}}},
        {"runs touching neither edge", {".##..#."}, {{1, 0, 3, 1}, {5, 0, 6, 1}}},
        {"rows not joined", {"##..", "##..", "..##"}, {{0, 0, 2, 1}, {0, 1, 2, 2}, {2, 2, 4, 3}}},
        {"no visible pixel", {"...", "..."}, {}},
        {"width 0", {"", ""}, {}},
        {"height 0", {}, {}},
    };
    for (ScanEngine engine : Engines())
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << orvane::ScanEngineName(engine) << ": " << c.name);
            Picture picture(c.rows);
            RectArray rects;
            ASSERT_TRUE(ScanRegionRunsWith(engine, &rects, picture.view, AlphaVisibility()));
            ExpectBlock(rects, picture.view, c.runs);
        }
}

TEST(RegionScan, NegativeSizesScanNoPixelsButKeepTheirBounds)
{
    uint32_t pixel = 0xFF000000;
    const PixelView views[] = {
        {-3, 2, 12, reinterpret_cast<uint8_t*>(&pixel), orvane::Argb32Premultiplied},
        {3, -2, 12, reinterpret_cast<uint8_t*>(&pixel), orvane::Argb32Premultiplied},
        {0, 5, 0, nullptr, orvane::Argb32Premultiplied},  // nothing to read: bits may be null
    };
    for (ScanEngine engine : Engines())
        for (const PixelView& view : views) {
            SCOPED_TRACE(testing::Message() << orvane::ScanEngineName(engine) << ": " << view.width << "x"
                                            << view.height);
            RectArray rects;
            ASSERT_TRUE(ScanRegionRunsWith(engine, &rects, view, AlphaVisibility()));
            ExpectBlock(rects, view, {});
        }
}

TEST(RegionScan, KeyIsTurnedIntoThePixelsChannelOrderWithoutItsTopByte)
{
    struct Case {
        uint32_t colorRef, hidden;
    };
    static const Case cases[] = {
        {0x000000FF, 0x00FF0000},  // pure red
        {0x00FF0000, 0x000000FF},  // pure blue
        {0x0000FF00, 0x0000FF00},  // pure green stays
        {0xAB112233, 0x00332211},
        {0xFFFFFFFF, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hidden, ColorKeyVisibility(c.colorRef).hidden) << std::hex << c.colorRef;
        EXPECT_EQ(0x00FFFFFFu, ColorKeyVisibility(c.colorRef).mask);
    }
}

orvane::VisibilityRule VisibilityOf(const Rule& rule)
{
    return rule.colorKey ? ColorKeyVisibility(rule.key) : AlphaVisibility();
}

// Every engine's block for `image` against the reference runs.
void ExpectEnginesMatchReference(const TestImage& image, const Rule& rule)
{
    const std::vector<Rect> expected = orvane_test::ReferenceRuns(image, rule);
    for (ScanEngine engine : Engines()) {
        SCOPED_TRACE(orvane::ScanEngineName(engine));
        RectArray rects;
        ASSERT_TRUE(ScanRegionRunsWith(engine, &rects, image.view(), VisibilityOf(rule)));
        ExpectBlock(rects, image.view(), expected);
    }
}

// Random shapes against the slow reference, with noise between the rows,
// strides wider than the row, rows bottom-up in memory, and alternating
// pixels that make the array grow.
TEST(RegionScan, MatchesThePlainScanOnRandomShapes)
{
    constexpr uint64_t kSeed = 0x5EA1ED5CA11u;
    static const uint32_t kFlipPercents[] = {0, 3, 30, 60, 100};
    for (int number = 0; number < 3000; ++number) {
        Random random(kSeed + number);
        const Rule rule = orvane_test::RandomRule(&random);
        const int32_t width = static_cast<int32_t>(random.Below(random.Below(2) ? 41 : 141));
        const int32_t height = static_cast<int32_t>(random.Below(13));
        int32_t stride = 4 * width + static_cast<int32_t>(random.Below(3) == 0 ? 0 : random.Below(14));
        if (random.Below(3) == 0) stride = -stride;
        TestImage image(width, height, stride, orvane::Argb32Premultiplied, &random);
        orvane_test::FillRandomShape(&image, &random, rule, kFlipPercents[random.Below(5)]);

        SCOPED_TRACE(testing::Message() << "case " << number << ": " << width << "x" << height << " stride " << stride
                                        << (rule.colorKey ? " key " : " alpha ") << std::hex << rule.key);
        ExpectEnginesMatchReference(image, rule);
        if (testing::Test::HasFailure()) return;
    }
}

// The shapes where a block-wise scan goes wrong: every width from 1 to 70
// (whole blocks of 16 and 32 pixels, and every remainder), runs that start,
// end or lie just at the 16- and 32-pixel block edges and the row's ends,
// single pixels there, all and no pixels visible, alternating pixels in
// both phases; rows padded with noise, both rules.
TEST(RegionScan, MatchesTheReferenceAtBlockEdgesForEveryWidthUpTo70)
{
    struct Pattern {
        int32_t left, right;  // the run [left, right), or every other pixel when right < 0
        bool inverted;        // the pixels outside the run visible instead
    };
    std::vector<Pattern> patterns = {{0, 0, false}, {0, 0, true}, {0, -1, false}, {0, -1, true}};
    static const int32_t kEdges[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65};
    static const int32_t kLengths[] = {1, 2, 15, 16, 17, 32, 33, 1000};
    for (int32_t left : kEdges)
        for (int32_t length : kLengths)
            for (bool inverted : {false, true}) patterns.push_back(Pattern{left, left + length, inverted});

    static const Rule kRules[] = {{false, 0}, {true, 0x00FFFFFF}, {true, 0x12345678}};
    Random random(0xB10C4ED6E5u);
    for (int32_t width = 1; width <= 70; ++width)
        for (const Pattern& pattern : patterns) {
            const Rule& rule = kRules[random.Below(3)];
            const int32_t stride = 4 * width + 4 * static_cast<int32_t>(random.Below(3));
            // Row y shows the pattern moved y pixels to the left: row 1 and
            // row 2 put every edge one and two pixels earlier.
            TestImage image(width, 3, random.Below(2) ? stride : -stride, orvane::Argb32Premultiplied, &random);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const int32_t at = x + y;
                    const bool inside = pattern.right < 0 ? at % 2 == 0 : at >= pattern.left && at < pattern.right;
                    image.Set(x, y, orvane_test::MakePixel(&random, rule, inside != pattern.inverted));
                }
            SCOPED_TRACE(testing::Message() << "width " << width << ", run " << pattern.left << " to "
                                            << pattern.right << (pattern.inverted ? " inverted" : "")
                                            << (rule.colorKey ? ", key" : ", alpha"));
            ExpectEnginesMatchReference(image, rule);
            if (testing::Test::HasFailure()) return;
        }
}

// A rule whose hidden bits lie outside its mask hides nothing: every row
// is one run, however the pixels look.
TEST(RegionScan, ARuleThatCannotMatchShowsEveryPixel)
{
    Random random(0x0FF5E7u);
    TestImage image(150, 3, 4 * 150, orvane::Argb32Premultiplied, &random);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 150; ++x) image.Set(x, y, y == 1 ? 0x01000000u : random.Word());
    const orvane::VisibilityRule rule = {0x00FFFFFFu, 0x01000000u};
    for (ScanEngine engine : Engines()) {
        SCOPED_TRACE(orvane::ScanEngineName(engine));
        RectArray rects;
        ASSERT_TRUE(ScanRegionRunsWith(engine, &rects, image.view(), rule));
        ExpectBlock(rects, image.view(), {{0, 0, 150, 1}, {0, 1, 150, 2}, {0, 2, 150, 3}});
    }
}

// Rows wider than the scan's segments, with a run across each segment
// boundary, ending in a segment of whole blocks and a few pixels or in one
// shorter than a block (whose last pixels are read together with some of
// the segment before); and a shape whose runs thicken only in its lower half, so that
// the array, sized by the rows above, must grow more than once.
TEST(RegionScan, MatchesTheReferenceOnWideRowsAndLateDenseRows)
{
    const Rule rule = {false, 0};
    Random random(0x5E6E1175u);
    for (int32_t width : {3 * 4096 + 45, 2 * 4096 + 13}) {
        TestImage image(width, 4, 4 * width + 12, orvane::Argb32Premultiplied, &random);
        orvane_test::FillRandomShape(&image, &random, rule, 1);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x : {4095, 4096, 8191, 8192, 12287, 12288})
                if (x + 1 < width) image.Set(x + y % 2, y, orvane_test::MakePixel(&random, rule, true));
        SCOPED_TRACE(testing::Message() << "wide rows of " << width);
        ExpectEnginesMatchReference(image, rule);
    }
    {
        TestImage image(203, 64, 4 * 203, orvane::Argb32Premultiplied, &random);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 203; ++x) {
                const bool visible = y < 32 ? x >= 10 && x < 150 : y < 48 ? x % 3 == 0 : (x + y) % 2 == 0;
                image.Set(x, y, orvane_test::MakePixel(&random, rule, visible));
            }
        SCOPED_TRACE("late dense rows");
        ExpectEnginesMatchReference(image, rule);
    }
}

// Room for two runs per row (and one row's densest runs) from the start;
// more runs per row grow it, and every run survives the move.
TEST(RegionScan, StartsWithRoomForTwoRunsPerRowAndGrowsBeyond)
{
    for (ScanEngine engine : Engines()) {
        SCOPED_TRACE(orvane::ScanEngineName(engine));
        Picture two(std::vector<std::string>(40, "##...###.."));
        RectArray rects;
        ASSERT_TRUE(ScanRegionRunsWith(engine, &rects, two.view, AlphaVisibility()));
        EXPECT_EQ(2u * 40 + 2 + (10 + 2) / 2, rects.capacity());

        Picture three(std::vector<std::string>(40, "#.#.#....."));
        ASSERT_TRUE(ScanRegionRunsWith(engine, &rects, three.view, AlphaVisibility()));
        EXPECT_GT(rects.capacity(), 2u * 40 + 2 + (10 + 2) / 2);
        std::vector<Rect> runs;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x : {0, 2, 4}) runs.push_back(Rect{x, y, x + 1, y + 1});
        ExpectBlock(rects, three.view, runs);
    }
}

// A height whose array would not fit the 32-bit byte size of the block is
// refused before anything is allocated or read (the sanitizers would see a
// read of the one pixel's neighbours).
TEST(RegionScan, RefusesSizesThatDoNotFitWithoutAllocatingOrReading)
{
    uint32_t pixel = 0xFF000000;
    static const int32_t kHeights[] = {0x7FFFFFFF, 0x08000000, 0x07FFFFFF};
    for (int32_t height : kHeights) {
        SCOPED_TRACE(height);
        const PixelView view = {1, height, 4, reinterpret_cast<uint8_t*>(&pixel), orvane::Argb32Premultiplied};
        RectArray rects;
        EXPECT_FALSE(ScanRegionRuns(&rects, view, AlphaVisibility()));
        EXPECT_EQ(nullptr, rects.data());
        EXPECT_EQ(0u, rects.capacity());
    }
    const PixelView noBits = {2, 2, 8, nullptr, orvane::Argb32Premultiplied};
    RectArray rects;
    EXPECT_FALSE(ScanRegionRuns(&rects, noBits, AlphaVisibility()));
}

TEST(RectArray, RefusesCapacitiesPastTheLimitAndGrowsUpToIt)
{
    constexpr size_t kMax = RectArray::kMaxElements;
    static_assert(kMax * sizeof(Rect) <= 0xFFFFFFFFu, "the limit's byte size fits 32 bits");
    RectArray rects;
    EXPECT_FALSE(rects.Create(kMax + 1));
    EXPECT_EQ(nullptr, rects.data());

    struct Case {
        size_t capacity, grown;
    };
    static const Case cases[] = {
        {0, 4}, {2, 4}, {10, 20}, {kMax / 2, kMax / 2 * 2}, {kMax / 2 + 1, kMax}, {kMax - 1, kMax}, {kMax, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.grown, RectArray::GrownCapacity(c.capacity)) << c.capacity;

    // Appends and reserves keep every element across moves; a reserve past
    // the limit leaves the array as it was.
    ASSERT_TRUE(rects.Create(0));
    for (int32_t i = 0; i < 100; ++i) ASSERT_TRUE(rects.Append(Rect{i, -i, i + 1, 1 - i}));
    ASSERT_TRUE(rects.Reserve(5000));
    EXPECT_EQ(5000u, rects.capacity());
    ASSERT_TRUE(rects.Reserve(10));
    EXPECT_EQ(5000u, rects.capacity());
    EXPECT_FALSE(rects.Reserve(kMax + 1));
    EXPECT_EQ(5000u, rects.capacity());
    ASSERT_EQ(100u, rects.count());
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ((Rect{i, -i, i + 1, 1 - i}), rects.data()[i]);
}

}  // namespace
