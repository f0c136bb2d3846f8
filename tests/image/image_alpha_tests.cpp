// SPDX-License-Identifier: MIT
// PremultiplyLayeredImage and SetLayeredImageAlpha through orvane.dll: the
// exact rounding on every pair, GDI drawing made visible to per-pixel alpha,
// rectangles clipped, and refusals with the thread's last error.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "orvane/api/orvane.h"

namespace {

// Writes known pixels into an image, runs one alpha operation through the DLL and compares every
// pixel with a value worked out independently. Row gives a scan line as 32-bit words with alpha in
// the top byte, then red, green and blue, so the tests can index it by column. It does no
// checking, so the row must lie inside an image that has pixels. The refusal checks clear the
// thread's last error first, so that the code read afterwards comes from the call under test.
uint32_t* Row(HTALVOBITMAP image, int y) { return static_cast<uint32_t*>(GetLayeredImageScanLine(image, y)); }

TEST(ImageAlpha, PremultiplyGivesTheRoundedProductForEveryPair)
{
    // Row a, column c: every colour byte meets every alpha in each channel.
    HTALVOBITMAP image = OpenTalvoBitmap(256, 256);
    ASSERT_NE(nullptr, GetLayeredImageBits(image));
    // The three channels carry different values, so mixed-up channels show. For c = 10 they are
    // red 10, green 245 and blue 175.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) Row(image, a)[c] = a << 24 | c << 16 | (255 - c) << 8 | (c ^ 0xA5);
    EXPECT_EQ(1, PremultiplyLayeredImage(image));
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t c = 0; c < 256; ++c) {
            // Adding 127 before the division rounds to the nearest integer: v = 1 gives (127 +
            // 127) / 255 = 0 at alpha 127 and (128 + 127) / 255 = 1 at alpha 128. No tie can
            // occur, because 255 is odd.
            const auto product = [a](uint32_t v) { return (v * a + 127) / 255; };
            const uint32_t expected = a << 24 | product(c) << 16 | product(255 - c) << 8 | product(c ^ 0xA5);
            ASSERT_EQ(expected, Row(image, a)[c]) << "c " << c << " a " << a;
        }
    }
    CloseTalvoBitmap(&image);

    // An image without pixels is a success with nothing to do; only the null handle is an error.
    HTALVOBITMAP empty = OpenTalvoBitmap(0, 0);
    EXPECT_EQ(1, PremultiplyLayeredImage(empty));
    CloseTalvoBitmap(&empty);
    SetLastError(0);
    EXPECT_EQ(0, PremultiplyLayeredImage(nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

struct AlphaCase {
    const char* what;
    bool whole;       // null rectangle
    RECT rect;
    RECT changed;     // the pixels whose alpha must change (clipped)
};

TEST(ImageAlpha, SetAlphaTouchesOnlyTheAlphaBytesOfTheClippedRectangle)
{
    constexpr int kWidth = 40, kHeight = 30;
    // Right and bottom are exclusive. {-5, -7, 6, 2} clips to {0, 0, 6, 2}, which is 12 pixels.
    // The widest rectangle has a width that does not fit in an int, so clipping has to compare
    // edges rather than subtract them.
    const AlphaCase cases[] = {
        {"whole image", true, {}, {0, 0, kWidth, kHeight}},
        {"inside", false, {3, 4, 17, 9}, {3, 4, 17, 9}},
        {"over the top left corner", false, {-5, -7, 6, 2}, {0, 0, 6, 2}},
        {"over the bottom right corner", false, {30, 20, 100, 100}, {30, 20, kWidth, kHeight}},
        {"the widest rectangle", false, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, kWidth, kHeight}},
        {"beside the image", false, {kWidth, 0, kWidth + 10, kHeight}, {0, 0, 0, 0}},
        {"far outside", false, {INT_MIN, INT_MIN, -1, -1}, {0, 0, 0, 0}},
        {"empty", false, {5, 5, 5, 9}, {0, 0, 0, 0}},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.what);
        HTALVOBITMAP image = OpenTalvoBitmap(kWidth, kHeight);
        // Drawn with GDI, which leaves the alpha bytes 0.
        HDC dc = GetLayeredImageDeviceContextHandle(image);
        HBRUSH brush = CreateSolidBrush(RGB(0x40, 0x80, 0xC0));
        const RECT all = {0, 0, kWidth, kHeight};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // RGB() keeps red in the low byte, while the pixel word keeps blue there, hence 0x004080C0
        // and not 0x00C08040.
        ASSERT_EQ(0x004080C0u, Row(image, 0)[0]);

        // Rectangles that miss the image or are empty still return 1; they just change nothing.
        EXPECT_EQ(1, SetLayeredImageAlpha(image, c.whole ? nullptr : &c.rect, 0xFF));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= c.changed.left && x < c.changed.right && y >= c.changed.top &&
                                    y < c.changed.bottom;
                // The colour bytes must stay as drawn: setting alpha does not premultiply.
                ASSERT_EQ(inside ? 0xFF4080C0u : 0x004080C0u, Row(image, y)[x]) << x << ", " << y;
            }
        }
        CloseTalvoBitmap(&image);
    }
}

TEST(ImageAlpha, SetAlphaRefusals)
{
    HTALVOBITMAP image = OpenTalvoBitmap(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Row(image, y)[x] = 0x11223344;
    // One has left beyond right, the other top beyond bottom. Equal edges are merely empty and
    // were accepted above.
    const RECT inverted[] = {{3, 0, 1, 4}, {0, 3, 4, 1}};
    for (const RECT& rect : inverted) {
        SetLastError(0);
        EXPECT_EQ(0, SetLayeredImageAlpha(image, &rect, 0));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    // A refused call must not have written anything; alpha 0 would have turned a pixel into
    // 0x00223344.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(0x11223344u, Row(image, y)[x]);
    CloseTalvoBitmap(&image);

    SetLastError(0);
    EXPECT_EQ(0, SetLayeredImageAlpha(nullptr, nullptr, 255));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    HTALVOBITMAP empty = OpenTalvoBitmap(0, 0);
    EXPECT_EQ(1, SetLayeredImageAlpha(empty, nullptr, 255));
    CloseTalvoBitmap(&empty);
}

}  // namespace
