// SPDX-License-Identifier: MIT
// The three-argument Create follows the depth of its reference DC. Run on an
// X server of the depth given as the first argument (16 or 24).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "orvane/image/layered_image.h"

namespace {
int g_serverDepth = 24;
}

TEST(LayeredImage, ThreeArgumentCreateTakesTheReferenceDepth)
{
    HDC screen = GetDC(nullptr);
    const int caps = GetDeviceCaps(screen, BITSPIXEL);
    // Wine reports a 24-bit X screen as 32 bits per pixel.
    ASSERT_EQ(g_serverDepth == 16 ? 16 : 32, caps);

    orvane::LayeredImage image;
    image.Create(screen, 9, 5);
    EXPECT_EQ(g_serverDepth == 16 ? 16 : 32, image.bitsPerPixel);
    EXPECT_EQ(g_serverDepth == 16 ? 20 : 36, image.stride);
    EXPECT_NE(nullptr, image.bitmap);

    image.Create(nullptr, 9, 5);  // no reference: 32 bits
    EXPECT_EQ(32, image.bitsPerPixel);
    ReleaseDC(nullptr, screen);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) g_serverDepth = std::atoi(argv[1]);
    return RUN_ALL_TESTS();
}
