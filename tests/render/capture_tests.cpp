// SPDX-License-Identifier: MIT
// The background capture against the real screen under Wine. The screen is a
// grid of pattern windows of another thread. Between two captures the grid
// takes a new phase but is held from painting it, so in the second capture a
// pixel shows the old phase if it came from the previous capture and the new
// phase only if it came from the screen after the capture made its window
// paint. One grid window per 50 x 50 cell: a strip that was not repainted
// right before its copy shows the old phase.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "orvane/image/rect.h"
#include "orvane/render/emulated_renderer.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/import_hook.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_place.h"
#include "tests/support/window_thread.h"

using orvane::EmulatedRenderer;
using orvane::Rect;
using orvane_test::ImportHook;
using orvane_test::PatternPixel;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;
using orvane_test::WindowThread;

namespace {

constexpr int kCell = 50;
constexpr RECT kGrid = {50, 50, 450, 400};  // covers every rectangle below

bool Contains(const Rect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

uint32_t PixelAt(const orvane::LayeredImage& image, int x, int y)
{
    uint32_t pixel;
    std::memcpy(&pixel, image.scanLines[y] + 4 * x, 4);
    return pixel & 0x00FFFFFF;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int y = kGrid.top; y < kGrid.bottom; y += kCell)
            for (int x = kGrid.left; x < kGrid.right; x += kCell) {
                const RECT cell = {x, y, x + kCell, y + kCell};
                cells_.push_back({backdrop_.AddPattern(cell, 0), cell});
            }
        host_.Show();
        // Under openbox Wine now and then reports a cell it has just shown
        // at (0, 0) (about one run in fifteen), and the capture then cannot
        // know which window shows in a strip: such a cell is put back.
        ASSERT_TRUE(orvane_test::KeepInPlace(cells_));
    }

    void PaintGrid(int phase)
    {
        for (const orvane_test::WindowPlace& cell : cells_) backdrop_.SetPhase(cell.window, phase, true);
        orvane_test::PumpMessages(60);
    }

    // New phase everywhere, left pending: only a forced repaint shows it.
    void InvalidateGrid(int phase)
    {
        backdrop_.Hold();
        for (const orvane_test::WindowPlace& cell : cells_) backdrop_.SetPhase(cell.window, phase, false);
    }

    // Reports the first pixel of `renderer.background` that differs from
    // the pattern of `phaseAt(screen x, screen y)`.
    template <typename PhaseAt>
    void ExpectBackground(const EmulatedRenderer& renderer, const Rect& rect, PhaseAt phaseAt)
    {
        const orvane::LayeredImage& background = renderer.background;
        ASSERT_EQ(rect.right - rect.left, background.width);
        ASSERT_EQ(rect.bottom - rect.top, background.height);
        ASSERT_NE(background.bitmap, nullptr);
        GdiFlush();
        for (int y = 0; y < background.height; ++y)
            for (int x = 0; x < background.width; ++x) {
                const int sx = rect.left + x, sy = rect.top + y;
                const uint32_t expected = PatternPixel(sx, sy, phaseAt(sx, sy));
                const uint32_t actual = PixelAt(background, x, y);
                if (expected != actual) {
                    ADD_FAILURE() << "background (" << x << ", " << y << "), screen (" << sx << ", " << sy
                                  << "): expected " << std::hex << expected << ", got " << actual;
                    return;
                }
            }
    }

    WindowThread backdrop_;
    std::vector<orvane_test::WindowPlace> cells_;
    TestWindow host_{RECT{1200, 960, 1220, 980}, WS_POPUP};
};

struct MoveCase {
    const char* name;
    Rect old, now;
};

// Each strip lies in grid cells of its own, apart from the other strips.
const MoveCase kMoves[] = {
    {"moved right", {100, 100, 200, 150}, {110, 100, 210, 150}},
    {"moved up and right", {100, 100, 200, 150}, {110, 95, 210, 145}},
    {"moved down and left", {100, 100, 200, 150}, {95, 105, 195, 155}},
    {"grown on every side", {100, 100, 200, 150}, {90, 90, 210, 160}},
    {"apart, same rows", {100, 100, 200, 150}, {300, 100, 400, 150}},
    {"apart across and down", {100, 100, 200, 150}, {300, 300, 400, 350}},
    {"shrunk inside", {100, 100, 200, 150}, {110, 110, 190, 140}},
};

// Grid cells that show some pixel of `now` outside `old`: the windows a
// capture must make paint, and no others.
long CellsUncovered(const Rect& old, const Rect& now)
{
    long count = 0;
    for (int y = kGrid.top; y < kGrid.bottom; y += kCell)
        for (int x = kGrid.left; x < kGrid.right; x += kCell) {
            const Rect part = orvane::Intersect(Rect{x, y, x + kCell, y + kCell}, now);
            const bool empty = part.left == part.right || part.top == part.bottom;
            const bool insideOld = part.left >= old.left && part.right <= old.right &&
                                   part.top >= old.top && part.bottom <= old.bottom;
            count += !empty && !insideOld;
        }
    return count;
}

TEST_F(CaptureTest, ReusesTheOverlapAndTakesOnlyTheStripsFromTheScreen)
{
    for (const MoveCase& move : kMoves) {
        SCOPED_TRACE(move.name);
        PaintGrid(0);
        EmulatedRenderer renderer(host_.hwnd(), 7);
        renderer.CaptureBackground(move.old);
        ExpectBackground(renderer, move.old, [](int, int) { return 0; });

        InvalidateGrid(1);
        const long paintsBefore = backdrop_.paints();
        renderer.CaptureBackground(move.now);
        const long paints = backdrop_.paints() - paintsBefore;
        backdrop_.Resume();

        EXPECT_EQ(move.now, renderer.capturedRect);
        ExpectBackground(renderer, move.now,
                         [&](int x, int y) { return Contains(move.old, x, y) ? 0 : 1; });
        EXPECT_EQ(CellsUncovered(move.old, move.now), paints);
    }
}

TEST_F(CaptureTest, WithoutAPreviousCaptureTakesEverythingFromTheScreen)
{
    PaintGrid(0);
    EmulatedRenderer renderer(host_.hwnd(), 7);
    // Off the screen at no size, as the refresh does: nothing to copy.
    const Rect away = {-9999, -9999, -9999, -9999};
    renderer.CaptureBackground(away);
    EXPECT_EQ(away, renderer.capturedRect);
    EXPECT_EQ(nullptr, renderer.background.bitmap);

    InvalidateGrid(1);
    const Rect rect = {100, 100, 200, 150};
    renderer.CaptureBackground(rect);
    backdrop_.Resume();
    ExpectBackground(renderer, rect, [](int, int) { return 1; });
}

TEST_F(CaptureTest, TheSameRectangleAgainChangesNothing)
{
    PaintGrid(0);
    EmulatedRenderer renderer(host_.hwnd(), 7);
    const Rect rect = {100, 100, 200, 150};
    renderer.CaptureBackground(rect);
    const HBITMAP bitmap = renderer.background.bitmap;
    const HBITMAP spareBitmap = renderer.spare.bitmap;

    InvalidateGrid(1);
    const long paintsBefore = backdrop_.paints();
    renderer.CaptureBackground(rect);
    EXPECT_EQ(paintsBefore, backdrop_.paints());
    backdrop_.Resume();
    EXPECT_EQ(bitmap, renderer.background.bitmap);
    EXPECT_EQ(spareBitmap, renderer.spare.bitmap);
    ExpectBackground(renderer, rect, [](int, int) { return 0; });
}

// What a capture takes from the system, recorded through this program's own
// imports (the library is linked in statically).
class TakenHandles : public orvane_test::ActiveSeam<TakenHandles> {
public:
    bool applied() const
    {
        return desktop_.applied() && windowDc_.applied() && releaseDc_.applied() && rectRgn_.applied();
    }

    int desktopLookups = 0;
    int screenDcsTaken = 0;
    int screenDcsReleased = 0;
    int regionCount = 0;
    HRGN regions[4096];

private:
    static HWND WINAPI GetDesktop()
    {
        ++active().desktopLookups;
        return active().desktop_.original()();
    }
    static HDC WINAPI GetDc(HWND window)
    {
        ++active().screenDcsTaken;
        return active().windowDc_.original()(window);
    }
    static int WINAPI ReleaseDc(HWND window, HDC dc)
    {
        ++active().screenDcsReleased;
        return active().releaseDc_.original()(window, dc);
    }
    static HRGN WINAPI RectRgn(int left, int top, int right, int bottom)
    {
        TakenHandles& taken = active();
        HRGN region = taken.rectRgn_.original()(left, top, right, bottom);
        if (taken.regionCount < 4096) taken.regions[taken.regionCount++] = region;
        return region;
    }

    ImportHook<decltype(GetDesktopWindow)> desktop_{ThisProgram(), "USER32.dll", "GetDesktopWindow", &GetDesktop};
    ImportHook<decltype(GetWindowDC)> windowDc_{ThisProgram(), "USER32.dll", "GetWindowDC", &GetDc};
    ImportHook<decltype(ReleaseDC)> releaseDc_{ThisProgram(), "USER32.dll", "ReleaseDC", &ReleaseDc};
    ImportHook<decltype(CreateRectRgn)> rectRgn_{ThisProgram(), "GDI32.dll", "CreateRectRgn", &RectRgn};
};

TEST_F(CaptureTest, ReleasesTheScreenDcAndEveryRegionOfTheSnapshot)
{
    PaintGrid(0);
    EmulatedRenderer renderer(host_.hwnd(), 7);
    TakenHandles taken;
    ASSERT_TRUE(taken.applied());

    // The screen and the snapshot only where a strip is copied: not for an
    // unchanged rectangle, a shrink inside the old one or an empty capture.
    const Rect rects[] = {{100, 100, 200, 150}, {90, 90, 210, 160}, {90, 90, 210, 160}, {100, 100, 200, 150},
                          {-9999, -9999, -9999, -9999}, {300, 300, 400, 350}};
    const int desktopLookups[] = {1, 2, 2, 2, 2, 3};
    for (size_t i = 0; i < sizeof rects / sizeof rects[0]; ++i) {
        renderer.CaptureBackground(rects[i]);
        EXPECT_EQ(desktopLookups[i], taken.desktopLookups) << "capture " << i;
        EXPECT_EQ(taken.screenDcsTaken, taken.screenDcsReleased) << "capture " << i;
    }
    EXPECT_GT(taken.regionCount, 0);
    for (int i = 0; i < taken.regionCount; ++i)
        EXPECT_FALSE(orvane_test::IsGdiObject(taken.regions[i])) << "region " << i << " left behind";
}

}  // namespace
