// SPDX-License-Identifier: MIT
// CreateAlphaRegion and CreateColorKeyRegion against the real system: the
// regions they make (checked with PtInRegion and EqualRgn), what they hand
// to ExtCreateRegion, and their refusals and failures.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "orvane/shape/image_region.h"
#include "shape_image.h"
#include "shape_seams.h"

using orvane::CreateAlphaRegion;
using orvane::CreateColorKeyRegion;
using orvane::PixelView;
using orvane_test::ExtCreateRegionSeam;
using orvane_test::HeapSeam;
using orvane_test::Random;
using orvane_test::Rule;
using orvane_test::TestImage;

namespace {

const HRGN kUntouched = reinterpret_cast<HRGN>(static_cast<uintptr_t>(0x5A5A5A5A));

bool Build(const Rule& rule, HRGN* out, const PixelView& view)
{
    return rule.colorKey ? CreateColorKeyRegion(out, &view, rule.key) : CreateAlphaRegion(out, &view);
}

// The region built the obvious way: one square per visible pixel, OR-ed.
HRGN PixelByPixelRegion(const TestImage& image, const Rule& rule)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int32_t y = 0; y < image.view().height; ++y)
        for (int32_t x = 0; x < image.view().width; ++x) {
            if (!rule.Visible(image.Get(x, y))) continue;
            HRGN square = CreateRectRgn(x, y, x + 1, y + 1);
            CombineRgn(region, region, square, RGN_OR);
            DeleteObject(square);
        }
    return region;
}

// Random shapes with noise between rows, wide and negative strides, keys
// with a top byte, both 32-bit formats for the key: every pixel (and a
// border around the image) asked with PtInRegion, the whole region compared.
TEST(ImageRegion, HoldsExactlyTheVisiblePixelsOfRandomImages)
{
    constexpr uint64_t kSeed = 0x0DDBA11u;
    static const uint32_t kFlipPercents[] = {0, 5, 40, 100};
    for (int number = 0; number < 60; ++number) {
        Random random(kSeed + number);
        Rule rule = orvane_test::RandomRule(&random);
        if (number < 2) rule = Rule{number == 1, 0xFF000000};  // alpha; black key with a top byte
        const int32_t width = 1 + static_cast<int32_t>(random.Below(20));
        const int32_t height = 1 + static_cast<int32_t>(random.Below(16));
        int32_t stride = 4 * width + 4 * static_cast<int32_t>(random.Below(3));
        if (random.Below(4) == 0) stride = -stride;
        const orvane::PixelFormat format =
            rule.colorKey && random.Below(2) ? orvane::Rgb32 : orvane::Argb32Premultiplied;
        TestImage image(width, height, stride, format, &random);
        orvane_test::FillRandomShape(&image, &random, rule, kFlipPercents[random.Below(4)]);
        SCOPED_TRACE(testing::Message() << "case " << number << ": " << width << "x" << height << " stride "
                                        << stride << (rule.colorKey ? " key " : " alpha ") << std::hex << rule.key);

        HRGN region = kUntouched;
        ASSERT_TRUE(Build(rule, &region, image.view()));
        for (int32_t y = -1; y <= height; ++y)
            for (int32_t x = -1; x <= width; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < width && y < height && rule.Visible(image.Get(x, y));
                ASSERT_EQ(inside, PtInRegion(region, x, y) != 0) << "pixel (" << x << ", " << y << ")";
            }
        HRGN expected = PixelByPixelRegion(image, rule);
        EXPECT_TRUE(EqualRgn(expected, region));
        DeleteObject(expected);
        DeleteObject(region);
    }
}

TEST(ImageRegion, BytesBetweenRowsNeverCount)
{
    // The same 3x2 shape, packed and with 8 pixels of padding after each
    // row that either rule would show.
    static const uint32_t kRows[2][3] = {{0xFF123456, 0x00000000, 0xFF123456}, {0x00000000, 0xFF123456, 0x00000000}};
    std::vector<uint32_t> packed(6), padded(22, 0xFFFFFFFF);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) packed[y * 3 + x] = padded[y * 11 + x] = kRows[y][x];
    const PixelView packedView = {3, 2, 12, reinterpret_cast<uint8_t*>(packed.data()), orvane::Argb32Premultiplied};
    const PixelView paddedView = {3, 2, 44, reinterpret_cast<uint8_t*>(padded.data()), orvane::Argb32Premultiplied};
    for (bool colorKey : {false, true}) {
        SCOPED_TRACE(colorKey ? "colour key" : "alpha");
        const Rule rule = {colorKey, 0x00000000};  // black is keyed away; the padding is white
        HRGN fromPacked = nullptr, fromPadded = nullptr;
        ASSERT_TRUE(Build(rule, &fromPacked, packedView));
        ASSERT_TRUE(Build(rule, &fromPadded, paddedView));
        EXPECT_TRUE(EqualRgn(fromPacked, fromPadded));
        RECT box;
        EXPECT_EQ(COMPLEXREGION, GetRgnBox(fromPadded, &box));
        EXPECT_EQ(3, box.right);
        DeleteObject(fromPacked);
        DeleteObject(fromPadded);
    }
}

TEST(ImageRegion, RefusesOtherFormatsAndNullArgumentsWithoutTouchingAnything)
{
    uint32_t pixels[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    struct Case {
        bool colorKey;
        int32_t format;
    };
    static const Case cases[] = {
        {false, orvane::Rgb32}, {false, orvane::Rgb565}, {false, 3}, {false, -1},
        {true, orvane::Rgb565},  {true, 3},               {true, -1},
    };
    ExtCreateRegionSeam system;
    ASSERT_TRUE(system.applied());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.colorKey ? "colour key, format " : "alpha, format ") << c.format);
        const PixelView view = {2, 2, 8, reinterpret_cast<uint8_t*>(pixels), static_cast<orvane::PixelFormat>(c.format)};
        HRGN region = kUntouched;
        {
            HeapSeam heap;
            ASSERT_TRUE(heap.applied());
            EXPECT_FALSE(Build(Rule{c.colorKey, 0}, &region, view));
            EXPECT_EQ(0, heap.mallocs);
        }
        EXPECT_EQ(kUntouched, region);
    }
    const PixelView view = {2, 2, 8, reinterpret_cast<uint8_t*>(pixels), orvane::Argb32Premultiplied};
    HRGN region = kUntouched;
    EXPECT_FALSE(CreateAlphaRegion(nullptr, &view));
    EXPECT_FALSE(CreateColorKeyRegion(nullptr, &view, 0));
    EXPECT_FALSE(CreateAlphaRegion(&region, nullptr));
    EXPECT_FALSE(CreateColorKeyRegion(&region, nullptr, 0));
    EXPECT_EQ(kUntouched, region);
    EXPECT_EQ(0, system.calls);
}

// The block the system receives: header, bounds, runs, and its byte size.
TEST(ImageRegion, HandsTheSystemOneBlockWithHeaderBoundsAndRuns)
{
    // Row 0 visible, visible, hidden, visible; row 1 hidden; then one more
    // hidden row, so that the 4x2 view from row 1 stays inside the array.
    uint32_t pixels[12] = {0x01000000, 0xFF123456, 0x00FFFFFF, 0x80000000, 0, 0x00ABCDEF, 0, 0,
                           0, 0x00FFFFFF, 0, 0};
    const PixelView view = {4, 2, 16, reinterpret_cast<uint8_t*>(pixels), orvane::Argb32Premultiplied};
    ExtCreateRegionSeam system;
    ASSERT_TRUE(system.applied());
    HRGN region = kUntouched;
    ASSERT_TRUE(CreateAlphaRegion(&region, &view));
    EXPECT_EQ(1, system.calls);
    EXPECT_EQ(nullptr, system.xform);
    EXPECT_EQ(64u, system.size);
    static const int32_t kBlock[16] = {32, 1, 2, 0, 0, 0, 4, 2, 0, 0, 2, 1, 3, 0, 4, 1};
    EXPECT_EQ(0, std::memcmp(kBlock, system.block, sizeof kBlock));
    HRGN expected = CreateRectRgn(0, 0, 2, 1);
    HRGN last = CreateRectRgn(3, 0, 4, 1);
    CombineRgn(expected, expected, last, RGN_OR);
    EXPECT_TRUE(EqualRgn(expected, region));
    DeleteObject(last);
    DeleteObject(expected);
    DeleteObject(region);

    // No visible pixel, or no pixel at all: the header alone, bounds still
    // the whole image; the system answers with an empty region.
    const PixelView views[] = {
        {4, 2, 16, reinterpret_cast<uint8_t*>(pixels + 4), orvane::Argb32Premultiplied},
        {0, 3, 0, nullptr, orvane::Argb32Premultiplied},
    };
    for (const PixelView& empty : views) {
        SCOPED_TRACE(testing::Message() << empty.width << "x" << empty.height);
        region = kUntouched;
        const bool made = CreateAlphaRegion(&region, &empty);
        EXPECT_EQ(32u, system.size);
        const int32_t header[8] = {32, 1, 0, 0, 0, 0, empty.width, empty.height};
        EXPECT_EQ(0, std::memcmp(header, system.block, sizeof header));
        EXPECT_EQ(made, region != nullptr);
        ASSERT_TRUE(made);
        RECT box;
        EXPECT_EQ(NULLREGION, GetRgnBox(region, &box));
        DeleteObject(region);
    }
}

// A 5x12 image with three runs per row, more than the scan's first array
// holds, so the scan must grow it.
struct ThreeRunsPerRow {
    uint32_t pixels[60];
    PixelView view;
    ThreeRunsPerRow()
    {
        for (int i = 0; i < 60; ++i) pixels[i] = i % 5 % 2 ? 0 : 0xFF000000;
        view = PixelView{5, 12, 20, reinterpret_cast<uint8_t*>(pixels), orvane::Argb32Premultiplied};
    }
};

TEST(ImageRegion, SystemFailureGivesNullAndReleasesTheBlock)
{
    ThreeRunsPerRow image;
    ExtCreateRegionSeam system;
    ASSERT_TRUE(system.applied());
    system.fail = true;
    for (bool colorKey : {false, true}) {
        HRGN region = kUntouched;
        {
            HeapSeam heap;
            ASSERT_TRUE(heap.applied());
            EXPECT_FALSE(Build(Rule{colorKey, 0}, &region, image.view));
            EXPECT_EQ(1, heap.mallocs);
            EXPECT_EQ(0, heap.held);
        }
        EXPECT_EQ(nullptr, region);
    }
}

// No memory at the start or when growing, and heights whose array would not
// fit: false, *out untouched, the system not asked, nothing left held.
TEST(ImageRegion, OutOfMemoryAndOversizedImagesGiveFalseAndLeakNothing)
{
    ThreeRunsPerRow image;
    ExtCreateRegionSeam system;
    ASSERT_TRUE(system.applied());
    for (int successes : {0, 1}) {  // the first block, then its growth
        SCOPED_TRACE(testing::Message() << successes << " allocations granted");
        HRGN region = kUntouched;
        {
            HeapSeam heap;
            ASSERT_TRUE(heap.applied());
            heap.FailAfter(successes);
            EXPECT_FALSE(CreateAlphaRegion(&region, &image.view));
            EXPECT_EQ(successes, heap.reallocs);
            EXPECT_EQ(0, heap.held);
        }
        EXPECT_EQ(kUntouched, region);
    }

    uint32_t pixel = 0xFF000000;
    for (int32_t height : {0x7FFFFFFF, 0x07FFFFFF}) {
        SCOPED_TRACE(height);
        const PixelView huge = {1, height, 4, reinterpret_cast<uint8_t*>(&pixel), orvane::Argb32Premultiplied};
        HRGN region = kUntouched;
        {
            HeapSeam heap;
            ASSERT_TRUE(heap.applied());
            EXPECT_FALSE(CreateColorKeyRegion(&region, &huge, 0));
            EXPECT_EQ(0, heap.mallocs + heap.reallocs);
        }
        EXPECT_EQ(kUntouched, region);
    }
    EXPECT_EQ(0, system.calls);
}

}  // namespace
