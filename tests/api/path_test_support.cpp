// SPDX-License-Identifier: MIT
#include "tests/api/path_test_support.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/message_pump.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"

namespace orvane_test {
namespace {

// Builds the images and the expected pixels for checks of what is on the screen, and counts GDI
// objects and C heap blocks that are left over. ScreenShowsImage pumps messages, reads the screen
// and compares it pixel by pixel until it matches or time runs out. It reads kMargin pixels beyond
// each edge of the window, so traces just outside the window count as well. DllHeap's replacement
// functions are static and find their object through active(), so they need a living DllHeap.
constexpr int kMargin = 8;

// The caller closes the returned image. x * 4 / width stays below 4 because x is below width: with
// width 64, columns 0 to 15 take band 0 and column 63 takes band 252 / 64 = 3.
HTALVOBITMAP OpenBands(const uint32_t (&bands)[4], int width, int height)
{
    HTALVOBITMAP image = OpenTalvoBitmap(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image, y));
        for (int x = 0; x < width; ++x) row[x] = bands[x * 4 / width];
    }
    return image;
}

}  // namespace

uint32_t BackdropPattern(int x, int y) { return PatternPixel(x, y, 0); }

bool IsLayered(HWND window) { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

::testing::AssertionResult ScreenShowsImage(HWND window, DWORD path, HTALVOBITMAP image, const ShownOptions& options,
                                            const Behind& behind)
{
    const int tolerance = path == TALVO_PATH_EMULATED ? 0 : 3;
    const int imageWidth = GetLayeredImageWidth(image), imageHeight = GetLayeredImageHeight(image);
    std::string mismatch;
    // The limit is tested only after a comparison, so at least one is made. The difference of two
    // DWORD tick counts stays right when the counter wraps.
    for (DWORD start = GetTickCount();;) {
        PumpMessages(20);
        const RECT w = WindowRect(window);
        const RECT read = {w.left - kMargin, w.top - kMargin, w.right + kMargin, w.bottom + kMargin};
        const std::vector<uint32_t> screen = ReadScreen(read);
        const int width = read.right - read.left;
        // Each round starts afresh, so a difference that a late repaint has cured does not count.
        // The first one found ends both loops.
        mismatch.clear();
        for (int y = read.top; y < read.bottom && mismatch.empty(); ++y)
            for (int x = read.left; x < read.right && mismatch.empty(); ++x) {
                const int ix = x - w.left, iy = y - w.top;
                const bool inWindow = x >= w.left && x < w.right && y >= w.top && y < w.bottom;
                const bool inImage = inWindow && ix < imageWidth && iy < imageHeight;
                uint32_t expected = behind(x, y);
                // Where the backdrop must show through, in the margin or at a pixel IsShown
                // rejects, the match is exact on both paths.
                int allowed = 0;
                if (inImage) {
                    uint32_t pixel;
                    std::memcpy(&pixel, static_cast<const uint8_t*>(GetLayeredImageScanLine(image, iy)) + 4 * ix, 4);
                    if (IsShown(pixel, options)) {
                        expected = path == TALVO_PATH_EMULATED ? EmulatedPixel(pixel, expected, options)
                                                               : LayeredPixel(pixel, expected, options);
                        allowed = tolerance;
                    }
                } else if (inWindow) {
                    continue;  // window pixels beyond the image are not checked
                }
                // The copy starts at the margin's corner: the window's own top-left pixel is at
                // row 8, column 8 of it.
                const uint32_t actual = screen[(y - read.top) * width + (x - read.left)];
                if (!WithinChannels(actual, expected, allowed)) {
                    char text[160];
                    std::snprintf(text, sizeof text, "screen (%d, %d), window pixel (%d, %d): expected %06X, got %06X",
                                  x, y, ix, iy, static_cast<unsigned>(expected), static_cast<unsigned>(actual));
                    mismatch = text;
                }
            }
        if (mismatch.empty()) return ::testing::AssertionSuccess();
        if (GetTickCount() - start > 1500) return ::testing::AssertionFailure() << mismatch;
    }
}

int FreeGdiHandles()
{
    std::vector<HRGN> regions;
    // Room for 70000 handles up front, so the vector need not grow up to there while handles run
    // out.
    regions.reserve(70000);
    while (HRGN region = CreateRectRgn(0, 0, 1, 1)) regions.push_back(region);
    for (HRGN region : regions) DeleteObject(region);
    return static_cast<int>(regions.size());
}

HTALVOBITMAP OpenAlphaBands(int width, int height)
{
    // No channel exceeds its alpha, as premultiplied pixels need: 0x80804000 has alpha 0x80 and
    // red 0x80.
    static const uint32_t bands[4] = {0xFFC04010, 0x80804000, 0x40004040, 0x00000000};
    return OpenBands(bands, width, height);
}

HTALVOBITMAP OpenKeyedBands(int width, int height)
{
    // For use without per-pixel alpha: 0x8010C040 has green 0xC0 above its alpha 0x80, so it is
    // not premultiplied.
    static const uint32_t bands[4] = {0xFFFFFFFF, 0x00C04010, 0x8010C040, 0x00000000};
    return OpenBands(bands, width, height);
}

DllHeap::DllHeap()
    : malloc_(OrvaneDll(), "msvcrt.dll", "malloc", &Malloc),
      calloc_(OrvaneDll(), "msvcrt.dll", "calloc", &Calloc),
      realloc_(OrvaneDll(), "msvcrt.dll", "realloc", &Realloc),
      free_(OrvaneDll(), "msvcrt.dll", "free", &Free)
{
}

void* DllHeap::Malloc(size_t size)
{
    void* block = active().malloc_.original()(size);
    if (block) active().blocks_.insert(block);
    return block;
}

void* DllHeap::Calloc(size_t count, size_t size)
{
    void* block = active().calloc_.original()(count, size);
    if (block) active().blocks_.insert(block);
    return block;
}

void* DllHeap::Realloc(void* block, size_t size)
{
    void* moved = active().realloc_.original()(block, size);
    // A failed call with a size above 0 leaves the old block allocated, so it stays counted. With
    // size 0 the block is freed and null returned, so it is dropped.
    if (moved || size == 0) active().blocks_.erase(block);
    if (moved) active().blocks_.insert(moved);
    return moved;
}

void DllHeap::Free(void* block)
{
    active().blocks_.erase(block);  // blocks from before this lived are not counted
    active().free_.original()(block);
}

}  // namespace orvane_test
