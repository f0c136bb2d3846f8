// The run scan that region building rests on: the exact block it lays out
// for the system (header, bounds, runs, byte size), its capacity and growth,
// and its refusals. Platform-free: runs on the host under the sanitizers and
// on the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "orvane/shape/region_scan.h"
#include "shape_image.h"

using orvane::AlphaVisibility;
using orvane::ColorKeyVisibility;
using orvane::PixelView;
using orvane::Rect;
using orvane::RectArray;
using orvane::RegionBlockSize;
using orvane::RegionHeader;
using orvane::ScanRegionRuns;
using shape_test::Random;
using shape_test::Rule;
using shape_test::TestImage;

namespace orvane {
void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace orvane

namespace {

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture(c.rows);
        RectArray rects;
        ASSERT_TRUE(ScanRegionRuns(&rects, picture.view, AlphaVisibility()));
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
    for (const PixelView& view : views) {
        SCOPED_TRACE(testing::Message() << view.width << "x" << view.height);
        RectArray rects;
        ASSERT_TRUE(ScanRegionRuns(&rects, view, AlphaVisibility()));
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

// Random shapes against the slow reference, with noise between the rows,
// strides wider than the row, rows bottom-up in memory, and alternating
// pixels that make the array grow.
TEST(RegionScan, MatchesThePlainScanOnRandomShapes)
{
    constexpr uint64_t kSeed = 0x5EA1ED5CA11u;
    static const uint32_t kFlipPercents[] = {0, 3, 30, 60, 100};
    for (int number = 0; number < 3000; ++number) {
        Random random(kSeed + number);
        const Rule rule = shape_test::RandomRule(&random);
        const int32_t width = static_cast<int32_t>(random.Below(41));
        const int32_t height = static_cast<int32_t>(random.Below(13));
        int32_t stride = 4 * width + static_cast<int32_t>(random.Below(3) == 0 ? 0 : random.Below(14));
        if (random.Below(3) == 0) stride = -stride;
        TestImage image(width, height, stride, orvane::Argb32Premultiplied, &random);
        shape_test::FillRandomShape(&image, &random, rule, kFlipPercents[random.Below(5)]);

        RectArray rects;
        const orvane::VisibilityRule visibility = rule.colorKey ? ColorKeyVisibility(rule.key) : AlphaVisibility();
        ASSERT_TRUE(ScanRegionRuns(&rects, image.view(), visibility)) << "case " << number;
        const std::vector<Rect> expected = shape_test::ReferenceRuns(image, rule);
        SCOPED_TRACE(testing::Message() << "case " << number << ": " << width << "x" << height << " stride " << stride
                                        << (rule.colorKey ? " key " : " alpha ") << std::hex << rule.key);
        ExpectBlock(rects, image.view(), expected);
        if (testing::Test::HasFailure()) return;
    }
}

// Room for two runs per row from the start; a third run in a row grows it.
TEST(RegionScan, StartsWithRoomForTwoRunsPerRowAndGrowsBeyond)
{
    Picture two({"#.#", "##.", "..."});
    RectArray rects;
    ASSERT_TRUE(ScanRegionRuns(&rects, two.view, AlphaVisibility()));
    EXPECT_EQ(2u * 3 + 2, rects.capacity());

    std::vector<std::string> rows(4, "#.#.#");
    Picture three(rows);
    ASSERT_TRUE(ScanRegionRuns(&rects, three.view, AlphaVisibility()));
    EXPECT_GT(rects.capacity(), 2u * 4 + 2);
    EXPECT_EQ(2u + 12, rects.count());
    EXPECT_EQ(12u, HeaderOf(rects).nCount);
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

    // Appends keep every element across moves.
    ASSERT_TRUE(rects.Create(0));
    for (int32_t i = 0; i < 100; ++i) ASSERT_TRUE(rects.Append(Rect{i, -i, i + 1, 1 - i}));
    ASSERT_EQ(100u, rects.count());
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ((Rect{i, -i, i + 1, 1 - i}), rects.data()[i]);
}

}  // namespace
