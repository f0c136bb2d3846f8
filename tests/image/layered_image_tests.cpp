// SPDX-License-Identifier: MIT
// LayeredImage and CompatibleBitmap against real GDI under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "orvane/image/layered_image.h"
#include "tests/support/gdi_objects.h"

using orvane::CompatibleBitmap;
using orvane::LayeredImage;
using orvane::PixelView;
using orvane_test::IsGdiObject;

namespace {

// Checks LayeredImage, CompatibleBitmap and MakePixelView by creating real GDI objects and
// comparing their public fields, pixel memory and handles with values worked out by hand. PixelAt
// reads a pixel through the row pointers, and ExpectInfoBlock compares the header block byte for
// byte. The release tests copy handles out of the image before Destroy, a second Create or the end
// of a scope, since the fields no longer hold them afterwards, and then ask IsGdiObject whether
// the copies are still live.
uint32_t PixelAt(const LayeredImage& image, int x, int y)
{
    uint32_t pixel;
    std::memcpy(&pixel, image.scanLines[y] + 4 * x, 4);
    return pixel;
}

// The 60-byte BITMAPINFO block an image of this shape must carry.
void ExpectInfoBlock(const LayeredImage& image, int bitCount, int width, int height, int stride)
{
    // 40 bytes of header, three 4-byte masks at offsets 40 to 51, and 8 more bytes. The comparison
    // spans all 60, so whatever is not set below must be zero in the image too.
    uint8_t expected[60] = {};
    auto put32 = [&](int at, uint32_t v) { std::memcpy(expected + at, &v, 4); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    // A negative height marks a top-down DIB, with row 0 first in memory; 10 rows are stored as
    // 0xFFFFFFF6.
    put32(8, static_cast<uint32_t>(-height));
    expected[12] = 1;
    expected[14] = static_cast<uint8_t>(bitCount);
    // Compression 3 is BI_BITFIELDS: the colour layout comes from the three masks that follow the
    // header.
    put32(16, 3);
    put32(20, static_cast<uint32_t>(stride * height));
    if (bitCount == 16) {
        put32(40, 0xF800);
        put32(44, 0x07E0);
        put32(48, 0x001F);
    } else {
        put32(40, 0x00FF0000);
        put32(44, 0x0000FF00);
        put32(48, 0x000000FF);
    }
    ASSERT_NE(image.info, nullptr);
    EXPECT_EQ(0, std::memcmp(expected, image.info, sizeof expected));
}

}  // namespace

TEST(LayeredImage, CreateLaysOutHeaderStrideAndRows)
{
    struct Case {
        int bitsPerPixel, width, height;
        int expectedDepth, expectedWidth, expectedStride;
    };
    // Rows end on a 4-byte boundary: 5 pixels of 2 bytes take 10 bytes and are padded to 12, while
    // 4 pixels take exactly 8. A request for 24 bits gets 4 bytes a pixel, so 10 pixels make 40.
    static const Case cases[] = {
        {24, 10, 10, 32, 10, 40},  // any depth but 16 is 32
        {0, 7, 3, 32, 7, 28},
        {32, 100, 100, 32, 100, 400},
        {16, 5, 3, 16, 5, 12},  // 16-bit rows padded to an even pixel count
        {16, 4, 2, 16, 4, 8},
        {16, 3, 2, 16, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerPixel << "bpp " << c.width << "x" << c.height);
        LayeredImage image;
        image.Create(nullptr, c.bitsPerPixel, c.width, c.height);
        EXPECT_EQ(c.expectedDepth, image.bitsPerPixel);
        EXPECT_EQ(c.expectedWidth, image.width);
        EXPECT_EQ(c.height, image.height);
        EXPECT_EQ(c.expectedStride, image.stride);
        EXPECT_TRUE(IsGdiObject(image.bitmap));
        // The bitmap must be selected into the DC, or drawing through the DC would not reach these
        // pixels.
        EXPECT_EQ(static_cast<HGDIOBJ>(image.bitmap), GetCurrentObject(image.dc, OBJ_BITMAP));
        ExpectInfoBlock(image, c.expectedDepth, c.expectedWidth, c.height, c.expectedStride);
        for (int row = 0; row < c.height; ++row) EXPECT_EQ(image.bits + row * c.expectedStride, image.scanLines[row]);

        DIBSECTION section = {};
        // GetObject fills a whole DIBSECTION only for a DIB section; a plain bitmap yields the
        // smaller BITMAP size and fails here.
        ASSERT_EQ(static_cast<int>(sizeof section), GetObjectA(image.bitmap, sizeof section, &section));
        EXPECT_EQ(image.bits, section.dsBm.bmBits);
        EXPECT_EQ(c.expectedDepth, section.dsBm.bmBitsPixel);
        EXPECT_EQ(c.expectedStride, section.dsBm.bmWidthBytes);
    }
}

TEST(LayeredImage, GdiDrawingShowsTopDownInRowsAndBits)
{
    LayeredImage image;
    image.Create(nullptr, 32, 8, 6);
    // A COLORREF holds red in its low byte, so this value is 0x00563412, yet the pixel word read
    // back is 0x00123456.
    HBRUSH fill = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    RECT all = {0, 0, 8, 6};
    FillRect(image.dc, &all, fill);
    DeleteObject(fill);
    // The DC's default pen is black and its default brush white.
    Rectangle(image.dc, 2, 1, 6, 4);
    // GDI may batch drawing calls, so they must be flushed before the pixel memory is read
    // directly.
    GdiFlush();

    EXPECT_EQ(0x00123456u, PixelAt(image, 0, 0));
    EXPECT_EQ(0x00123456u, PixelAt(image, 7, 5));
    EXPECT_EQ(0x00000000u, PixelAt(image, 2, 1));  // outline, top row of the rectangle
    // Right 6 and bottom 4 are exclusive, so column 5 and row 3 are the last ones outlined.
    EXPECT_EQ(0x00000000u, PixelAt(image, 5, 3));
    EXPECT_EQ(0x00FFFFFFu, PixelAt(image, 3, 2));  // interior
    EXPECT_EQ(0x00123456u, PixelAt(image, 6, 1));  // right edge is exclusive
    uint32_t viaBits;
    // Column 3 of row 2 lies at byte 2 * 32 + 3 * 4 = 76, the same interior pixel as read above
    // through the row pointers.
    std::memcpy(&viaBits, image.bits + 2 * image.stride + 3 * 4, 4);
    EXPECT_EQ(0x00FFFFFFu, viaBits);
}

TEST(LayeredImage, NegativeOrZeroWidthGivesAHeapImageOfEqualRows)
{
    // The system makes no DIB section of width 0; the pixels live on the heap.
    LayeredImage image;
    image.Create(nullptr, 32, -1, 4);
    EXPECT_EQ(0, image.width);
    EXPECT_EQ(4, image.height);
    EXPECT_EQ(0, image.stride);
    EXPECT_EQ(32, image.bitsPerPixel);
    EXPECT_EQ(nullptr, image.bitmap);
    EXPECT_EQ(nullptr, image.dc);
    ASSERT_NE(nullptr, image.bits);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(image.bits, image.scanLines[row]);
    ExpectInfoBlock(image, 32, 0, 4, 0);

    PixelView view = {};
    // A view needs neither a bitmap nor a DC: this image has pixel memory and a depth, and that is
    // enough.
    ASSERT_TRUE(orvane::MakePixelView(&view, &image));
    EXPECT_EQ(orvane::Rgb32, view.format);
}

TEST(LayeredImage, SizesThatDoNotFitAreRefusedAndLeaveTheImageEmpty)
{
    // Each size breaks a different limit at 4 bytes a pixel. 0x40000000 pixels make a row of 2^32
    // bytes, which wraps to 0 in 32 bits; 0x20000000 make 2^31, one past INT_MAX. For 100000 x
    // 100000 the row fits but the total of 40000000000 does not. Width 0 has no pixel bytes, so
    // there it is the table of one pointer per row that grows.
    static const int sizes[][2] = {
        {0x40000000, 2}, {100000, 100000}, {INT_MAX, INT_MAX}, {0, INT_MAX}, {0x20000000, 1},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        LayeredImage image;
        image.Create(nullptr, 32, 4, 4);  // a first picture that must be released
        HBITMAP first = image.bitmap;
        image.Create(nullptr, 32, size[0], size[1]);
        // A refused Create still gives up the earlier picture; it does not keep it as a fallback.
        EXPECT_FALSE(IsGdiObject(first));
        EXPECT_EQ(0, image.width);
        EXPECT_EQ(0, image.height);
        EXPECT_EQ(0, image.bitsPerPixel);
        EXPECT_EQ(nullptr, image.bits);
        EXPECT_EQ(nullptr, image.info);
        EXPECT_EQ(nullptr, image.scanLines);
        EXPECT_EQ(nullptr, image.bitmap);
        EXPECT_EQ(nullptr, image.dc);
    }
}

TEST(LayeredImage, SecondCreateReleasesTheFirstPicture)
{
    LayeredImage image;
    image.Create(nullptr, 32, 16, 16);
    HBITMAP firstBitmap = image.bitmap;
    HDC firstDc = image.dc;
    image.Create(nullptr, 16, 8, 8);
    EXPECT_FALSE(IsGdiObject(firstBitmap));
    EXPECT_FALSE(IsGdiObject(firstDc));
    EXPECT_EQ(16, image.bitsPerPixel);

    // A leak of one object per cycle exhausts the handle table long before this ends.
    for (int cycle = 0; cycle < 50000; ++cycle) {
        image.Create(nullptr, 32, 4, 4);
        // Odd cycles release through Destroy and even ones leave it to the next Create, so both
        // routes are repeated 25000 times.
        if (cycle % 2) image.Destroy();
    }
    image.Create(nullptr, 32, 64, 64);
    EXPECT_TRUE(IsGdiObject(image.bitmap));
    EXPECT_TRUE(IsGdiObject(image.dc));
}

TEST(LayeredImage, DestroyEmptiesAndDestructorReleases)
{
    // Declared outside the block so that the handles can still be checked after the destructor has
    // run.
    HBITMAP bitmap;
    HDC dc;
    {
        LayeredImage image;
        image.Create(nullptr, 32, 10, 10);
        bitmap = image.bitmap;
        dc = image.dc;
        image.Destroy();
        EXPECT_FALSE(IsGdiObject(bitmap));
        EXPECT_FALSE(IsGdiObject(dc));
        EXPECT_EQ(0, image.bitsPerPixel);
        EXPECT_EQ(nullptr, image.bits);
        EXPECT_EQ(0, image.width);
        image.Destroy();  // twice is harmless
        // Shows that a destroyed image can be created again, and gives the destructor something to
        // release.
        image.Create(nullptr, 32, 10, 10);
        bitmap = image.bitmap;
        dc = image.dc;
    }
    EXPECT_FALSE(IsGdiObject(bitmap));
    EXPECT_FALSE(IsGdiObject(dc));
}

TEST(LayeredImage, SwapMovesOwnership)
{
    LayeredImage a;
    LayeredImage b;
    a.Create(nullptr, 32, 3, 2);
    b.Create(nullptr, 16, 5, 7);
    const HBITMAP aBitmap = a.bitmap, bBitmap = b.bitmap;
    const HDC bDc = b.dc;
    uint8_t* const bBits = b.bits;

    a.Swap(b);
    EXPECT_EQ(bBitmap, a.bitmap);
    EXPECT_EQ(bDc, a.dc);
    EXPECT_EQ(bBits, a.bits);
    EXPECT_EQ(16, a.bitsPerPixel);
    EXPECT_EQ(5, a.width);
    EXPECT_EQ(7, a.height);
    EXPECT_EQ(12, a.stride);
    // Row 1 is one padded row of 12 bytes (5 pixels of 2 bytes, rounded up) into the memory that
    // came from b, so the row pointers moved along with the pixels.
    EXPECT_EQ(bBits + 12, a.scanLines[1]);
    EXPECT_EQ(aBitmap, b.bitmap);
    EXPECT_EQ(32, b.bitsPerPixel);

    a.Destroy();  // releases what b created
    EXPECT_FALSE(IsGdiObject(bBitmap));
    EXPECT_FALSE(IsGdiObject(bDc));
    // The bitmap now belongs to b and must survive the Destroy of a; the destructor of b releases
    // it.
    EXPECT_TRUE(IsGdiObject(aBitmap));
}

TEST(MakePixelView, DescribesCreatedImagesAndRefusesEmptyOnes)
{
    LayeredImage image;
    // Filled with recognisable values, so that the checks after the refusal can tell that the view
    // was left as it was.
    PixelView view = {1, 2, 3, nullptr, orvane::Argb32Premultiplied};
    EXPECT_FALSE(orvane::MakePixelView(&view, &image));
    EXPECT_EQ(1, view.width);
    EXPECT_EQ(3, view.stride);

    image.Create(nullptr, 32, 6, 4);
    ASSERT_TRUE(orvane::MakePixelView(&view, &image));
    EXPECT_EQ(6, view.width);
    EXPECT_EQ(4, view.height);
    EXPECT_EQ(24, view.stride);
    EXPECT_EQ(image.bits, view.bits);
    EXPECT_EQ(orvane::Rgb32, view.format);

    // The same view is refilled: depth 16 selects Rgb565, and 3 pixels of 2 bytes are padded from
    // 6 to 8.
    image.Create(nullptr, 16, 3, 4);
    ASSERT_TRUE(orvane::MakePixelView(&view, &image));
    EXPECT_EQ(orvane::Rgb565, view.format);
    EXPECT_EQ(8, view.stride);
}

TEST(CompatibleBitmap, CreateReplacesAndDestroyReleases)
{
    HDC screen = GetDC(nullptr);
    CompatibleBitmap surface;
    // A negative height is stored as 0 while the width is kept.
    surface.Create(screen, 20, -3);
    EXPECT_EQ(20, surface.width);
    EXPECT_EQ(0, surface.height);
    surface.Create(screen, 20, 10);
    HBITMAP first = surface.bitmap;
    HDC firstDc = surface.dc;
    EXPECT_TRUE(IsGdiObject(first));
    EXPECT_EQ(static_cast<HGDIOBJ>(first), GetCurrentObject(firstDc, OBJ_BITMAP));
    BITMAP info = {};
    GetObjectA(first, sizeof info, &info);
    EXPECT_EQ(20, info.bmWidth);
    EXPECT_EQ(10, info.bmHeight);

    surface.Create(screen, 5, 5);
    EXPECT_FALSE(IsGdiObject(first));
    EXPECT_FALSE(IsGdiObject(firstDc));
    surface.Destroy();
    EXPECT_EQ(nullptr, surface.bitmap);
    EXPECT_EQ(0, surface.width);
    ReleaseDC(nullptr, screen);
}
