// SPDX-License-Identifier: MIT
// PixelView::Blend: refusal of unknown formats, which pixels the origins
// pick, clipping, and 16-bit rows addressed by their byte stride. Every
// check runs on every engine the processor offers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "engines.h"
#include "orvane/blend/blend_engine.h"
#include "orvane/image/pixel_view.h"
#include "orvane/image/rect.h"
#include "test_view.h"

namespace orvane {
namespace {

using orvane_test::AvailableEngines;
using orvane_test::TestView;

// The byte 0xA5 repeated, matching the fill CheckPlacement gives its destination, so a pixel still
// equal to it was never written. A written Rgb32 pixel is expected with a zero top byte and so
// cannot be mistaken for it.
constexpr uint32_t kSentinel = 0xA5A5A5A5;

// Each call puts the bad view in one role only, destination, source or background, so a check
// missing for a single role shows up. PixelView::Blend and BlendWith are tested separately because
// BlendWith can be called directly with a chosen engine and must refuse by itself.
TEST(BlendDispatch, UnknownFormatIsRefusedBeforeAnyPixelIsTouched)
{
    // No pixel memory at all: any read or write would fault.
    const PixelView valid = {4, 4, 16, nullptr, Rgb32};
    // The negative code catches a check that compares a signed value with an upper limit only.
    for (int32_t code : {3, -1, 0x7FFFFFFF}) {
        PixelView bad = valid;
        bad.format = static_cast<PixelFormat>(code);
        for (int alpha : {255, 100}) {
            const uint8_t a = static_cast<uint8_t>(alpha);
            EXPECT_FALSE(bad.Blend(valid, {0, 0}, valid, {0, 0}, a)) << code;
            EXPECT_FALSE(valid.Blend(bad, {0, 0}, valid, {0, 0}, a)) << code;
            EXPECT_FALSE(valid.Blend(valid, {0, 0}, bad, {0, 0}, a)) << code;
            for (BlendEngine engine : AvailableEngines()) {
                EXPECT_FALSE(BlendWith(engine, bad, valid, {0, 0}, valid, {0, 0}, a));
                EXPECT_FALSE(BlendWith(engine, valid, bad, {0, 0}, valid, {0, 0}, a));
                EXPECT_FALSE(BlendWith(engine, valid, valid, {0, 0}, bad, {0, 0}, a));
            }
        }
    }
}

// Unlike an unknown format, an empty area is a success: the call returns true and does nothing.
// The null pixel pointers turn any access into a crash.
TEST(BlendDispatch, EmptyOrNegativeSizesTouchNothing)
{
    // No pixel memory at all again: an empty area must not reach any view.
    const PixelView valid = {4, 4, 16, nullptr, Rgb32};
    // Zero and negative sizes count alike as empty, in width or height and in every format.
    // INT32_MIN is the size most likely to overflow if an edge is computed before the sign is
    // tested.
    const PixelView empties[] = {
        {0, 4, 16, nullptr, Rgb32},
        {4, 0, 16, nullptr, Rgb565},
        {-5, 4, 16, nullptr, Argb32Premultiplied},
        {4, INT32_MIN, 16, nullptr, Rgb32},
    };
    for (BlendEngine engine : AvailableEngines()) {
        for (const PixelView& empty : empties) {
            for (int alpha : {255, 7}) {
                const uint8_t a = static_cast<uint8_t>(alpha);
                EXPECT_TRUE(BlendWith(engine, empty, valid, {0, 0}, valid, {0, 0}, a));
                EXPECT_TRUE(BlendWith(engine, valid, empty, {0, 0}, valid, {0, 0}, a));
                EXPECT_TRUE(BlendWith(engine, valid, valid, {0, 0}, empty, {0, 0}, a));
                // Three proper views that do not overlap. The background's bottom edge would be
                // INT32_MAX + 4, which wraps to a negative number in 32 bits, so the clipping has
                // to hold for such origins too.
                EXPECT_TRUE(BlendWith(engine, valid, valid, {INT32_MIN, 0}, valid, {0, INT32_MAX}, a));
            }
        }
    }
}

// A pixel that tells where it came from: its position in its own view.
uint32_t Tag(int32_t x, int32_t y)
{
    // Unique while x and y stay below 4096: Tag(2, 1) is 0xAB002001. The non-zero top byte also
    // shows whether an Rgb32 source's unused byte leaks into the result.
    return 0xAB000000u | static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y);
}

// An origin is where a view's top-left pixel lies in destination coordinates, so destination pixel
// (x, y) takes the view's pixel (x - origin.x, y - origin.y).
struct Placement {
    const char* what;
    int32_t destinationWidth, destinationHeight;
    int32_t sourceWidth, sourceHeight;
    PixelPoint sourceOrigin;
    int32_t backgroundWidth, backgroundHeight;
    PixelPoint backgroundOrigin;
    Rect area;  // the pixels written, in destination coordinates
};

constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

// The area is the overlap of all three views. In "all three shifted" the source covers x 2 to 5
// and y -1 to 3, the background x -1 to 4 and y 1 to 3, which leaves {2, 1, 4, 3} within the 6 by
// 5 destination. Where the area is {0, 0, 0, 0}, every destination pixel must keep the sentinel.
const Placement kPlacements[] = {
    {"source up and left", 4, 3, 4, 3, {-2, -1}, 4, 3, {0, 0}, {0, 0, 2, 2}},
    {"small background inside", 20, 20, 10, 10, {0, 0}, 4, 4, {3, 3}, {3, 3, 7, 7}},
    {"source right of destination", 4, 3, 4, 3, {4, 0}, 4, 3, {0, 0}, {0, 0, 0, 0}},
    {"background limits the source", 4, 4, 4, 4, {0, 0}, 2, 2, {0, 0}, {0, 0, 2, 2}},
    {"compositor: image wider, capture taller", 4, 4, 5, 3, {0, 0}, 4, 4, {0, 0}, {0, 0, 4, 3}},
    {"all three shifted", 6, 5, 3, 4, {2, -1}, 5, 2, {-1, 1}, {2, 1, 4, 3}},
    {"destination of width 0", 0, 4, 4, 4, {0, 0}, 4, 4, {0, 0}, {0, 0, 0, 0}},
    {"source of height 0", 4, 4, 4, 0, {0, 0}, 4, 4, {0, 0}, {0, 0, 0, 0}},
    {"source at the largest origin", 4, 4, 4, 4, {kMax - 1, kMax - 1}, 4, 4, {0, 0}, {0, 0, 0, 0}},
    {"background at the smallest origin", 4, 4, 4, 4, {0, 0}, 4, 4, {kMin, kMin}, {0, 0, 0, 0}},
    {"source ending just inside", 4, 4, 4, 4, {-3, -3}, 4, 4, {0, 0}, {0, 0, 1, 1}},
};

// Right and bottom are exclusive, so {0, 0, 0, 0} holds no pixel.
bool Inside(const Rect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Runs one placement twice: an Rgb32 source at alpha 255 shows which source
// pixel each destination pixel took; a transparent premultiplied source
// shows which background pixel. Everything outside the area stays.
void CheckPlacement(const Placement& p, BlendEngine engine)
{
    SCOPED_TRACE(testing::Message() << p.what << ", " << BlendEngineName(engine));
    for (bool showSource : {true, false}) {
        TestView source(showSource ? Rgb32 : Argb32Premultiplied, p.sourceWidth, p.sourceHeight);
        TestView background(Rgb32, p.backgroundWidth, p.backgroundHeight);
        for (int32_t y = 0; y < p.sourceHeight; ++y)
            for (int32_t x = 0; x < p.sourceWidth; ++x)
                source.Set(x, y, showSource ? Tag(x, y) : 0);
        for (int32_t y = 0; y < p.backgroundHeight; ++y)
            for (int32_t x = 0; x < p.backgroundWidth; ++x)
                background.Set(x, y, Tag(x, y));
        // Built anew in each pass, so pixels written by the source pass cannot hide a missing
        // write in the background pass.
        TestView destination(Rgb32, p.destinationWidth, p.destinationHeight, 4 * p.destinationWidth, 0, 0xA5);

        ASSERT_TRUE(BlendWith(engine, destination.view, source.view, p.sourceOrigin, background.view,
                              p.backgroundOrigin, 255));
        for (int32_t y = 0; y < p.destinationHeight; ++y) {
            for (int32_t x = 0; x < p.destinationWidth; ++x) {
                const PixelPoint& origin = showSource ? p.sourceOrigin : p.backgroundOrigin;
                // For "source up and left", pixel (0, 0) expects Tag(2, 1) without its top byte,
                // 0x00002001. The subtraction runs only inside the area; with an origin of kMin it
                // would overflow.
                const uint32_t expected =
                    Inside(p.area, x, y) ? Tag(x - origin.x, y - origin.y) & 0x00FFFFFF : kSentinel;
                ASSERT_EQ(destination.Get(x, y), expected) << std::hex << "at " << std::dec << x << "," << y
                                                           << (showSource ? " (source)" : " (background)");
            }
        }
    }
}

TEST(BlendDispatch, OriginsPickThePixelsAndTheOverlapBoundsTheWrites)
{
    for (BlendEngine engine : AvailableEngines()) {
        for (const Placement& p : kPlacements)
            CheckPlacement(p, engine);
    }
}

// Alpha 0x80 leaves 127/255 of the white background, 0x7F per channel: 0x40 + 0x7F = 0xBF, 0x20 +
// 0x7F = 0x9F, 0x10 + 0x7F = 0x8F. In 16 bits these keep their top 5, 6 and 5 bits, 23, 39 and 17,
// which pack to 0xBCF1. Nine pixels leave one over for an engine that works in groups of four or
// eight.
TEST(BlendDispatch, PremultipliedPixelIntoBothDestinationDepths)
{
    TestView source(Argb32Premultiplied, 9, 1);
    TestView background(Rgb32, 9, 1);
    for (int32_t x = 0; x < 9; ++x) {
        source.Set(x, 0, 0x80402010);
        background.Set(x, 0, 0x00FFFFFF);
    }
    for (BlendEngine engine : AvailableEngines()) {
        TestView wide(Rgb32, 9, 1);
        TestView narrow(Rgb565, 9, 1);
        ASSERT_TRUE(BlendWith(engine, wide.view, source.view, {0, 0}, background.view, {0, 0}, 255));
        ASSERT_TRUE(BlendWith(engine, narrow.view, source.view, {0, 0}, background.view, {0, 0}, 255));
        for (int32_t x = 0; x < 9; ++x) {
            EXPECT_EQ(wide.Get(x, 0), 0x00BF9F8Fu) << BlendEngineName(engine) << " " << x;
            EXPECT_EQ(narrow.Get(x, 0), 0xBCF1u) << BlendEngineName(engine) << " " << x;
        }
    }
}

TEST(BlendDispatch, SixteenBitRowsFollowTheirByteStride)
{
    // 3 pixels of 2 bytes in rows of 8: the last 2 bytes of each row are not
    // pixels and must keep their value.
    TestView source(Rgb565, 3, 2, 8);
    const uint32_t pixels[2][3] = {{0xF800, 0x07E0, 0x001F}, {0x1234, 0xFFFF, 0x0001}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            source.Set(x, y, pixels[y][x]);
    TestView background(Rgb565, 3, 2, 8);
    for (BlendEngine engine : AvailableEngines()) {
        TestView destination(Rgb565, 3, 2, 8, 0, 0x5A);
        ASSERT_TRUE(BlendWith(engine, destination.view, source.view, {0, 0}, background.view, {0, 0}, 255));
        // Reads the bytes directly, low byte first, so that an error shared by Get and the engine
        // cannot hide. Row 1 starts at byte 8; tightly packed rows would put it at byte 6, a
        // stride counted in pixels at byte 16.
        const uint8_t* row1 = destination.view.bits + 8;
        EXPECT_EQ(row1[0] | row1[1] << 8, 0x1234);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(destination.Get(x, y), pixels[y][x]) << x << "," << y;
            EXPECT_EQ(destination.view.bits[8 * y + 6], 0x5A);
            EXPECT_EQ(destination.view.bits[8 * y + 7], 0x5A);
        }
    }
}

// The fastest engine depends on the processor, so the test can only require that it is available,
// and prints its name for the log. Plain must be available everywhere.
TEST(BlendDispatch, FastestEngineIsOneThisProcessorRuns)
{
    EXPECT_TRUE(BlendEngineAvailable(FastestBlendEngine()));
    EXPECT_TRUE(BlendEngineAvailable(BlendEngine::Plain));
    std::printf("fastest blend engine here: %s\n", BlendEngineName(FastestBlendEngine()));
}

}  // namespace
}  // namespace orvane
