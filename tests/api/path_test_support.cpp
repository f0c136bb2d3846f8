#include "tests/api/path_test_support.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/message_pump.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"

namespace orvane_test {
namespace {

constexpr int kMargin = 8;

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Each channel: (background * backgroundWeight + source * sourceWeight) >> 8.
uint32_t Mix(uint32_t source, uint32_t background, uint32_t sourceWeight, uint32_t backgroundWeight)
{
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= ((Channel(background, shift) * backgroundWeight + Channel(source, shift) * sourceWeight) >> 8) << shift;
    return out;
}

// Each channel: source * sourceWeight / 255 + background * (255 - coverage) / 255, rounded.
uint32_t Blend255(uint32_t source, uint32_t sourceWeight, uint32_t coverage, uint32_t background)
{
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= ((Channel(source, shift) * sourceWeight + Channel(background, shift) * (255 - coverage) + 127) / 255)
               << shift;
    return out;
}

bool Visible(uint32_t pixel, const ShownOptions& o)
{
    if (o.perPixelAlpha) return (pixel >> 24) != 0;
    const uint32_t key = (o.colourKey & 0xFF) << 16 | (o.colourKey & 0xFF00) | (o.colourKey >> 16 & 0xFF);
    return !o.useColourKey || (pixel & 0xFFFFFF) != key;
}

uint32_t Emulated(uint32_t pixel, uint32_t background, const ShownOptions& o)
{
    const uint32_t a = pixel >> 24;
    if (o.perPixelAlpha)
        return o.alpha == 255 ? Mix(pixel, background, 256, 256 - a)
                              : Mix(pixel, background, o.alpha + 1u, 255 - ((a * (o.alpha + 1u)) >> 8));
    return o.alpha == 255 ? pixel & 0xFFFFFF : Mix(pixel, background, o.alpha + 1u, 255u - o.alpha);
}

uint32_t Layered(uint32_t pixel, uint32_t background, const ShownOptions& o)
{
    if (o.perPixelAlpha) return Blend255(pixel, o.alpha, ((pixel >> 24) * o.alpha + 127) / 255, background);
    return Blend255(pixel, o.alpha, o.alpha, background);
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift))) > tolerance)
            return false;
    return true;
}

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

::testing::AssertionResult ScreenShowsImage(HWND window, DWORD path, HTALVOBITMAP image, const ShownOptions& options,
                                            const Behind& behind, const Behind& beyond)
{
    const int tolerance = path == TALVO_PATH_EMULATED ? 0 : 3;
    const int imageWidth = GetLayeredImageWidth(image), imageHeight = GetLayeredImageHeight(image);
    std::string mismatch;
    for (DWORD start = GetTickCount();;) {
        PumpMessages(20);
        const RECT w = WindowRect(window);
        const RECT read = {w.left - kMargin, w.top - kMargin, w.right + kMargin, w.bottom + kMargin};
        const std::vector<uint32_t> screen = ReadScreen(read);
        const int width = read.right - read.left;
        mismatch.clear();
        for (int y = read.top; y < read.bottom && mismatch.empty(); ++y)
            for (int x = read.left; x < read.right && mismatch.empty(); ++x) {
                const int ix = x - w.left, iy = y - w.top;
                const bool inWindow = x >= w.left && x < w.right && y >= w.top && y < w.bottom;
                const bool inImage = inWindow && ix < imageWidth && iy < imageHeight;
                uint32_t expected = behind(x, y);
                int allowed = 0;
                if (inImage) {
                    uint32_t pixel;
                    std::memcpy(&pixel, static_cast<const uint8_t*>(GetLayeredImageScanLine(image, iy)) + 4 * ix, 4);
                    if (Visible(pixel, options)) {
                        expected = path == TALVO_PATH_EMULATED ? Emulated(pixel, expected, options)
                                                               : Layered(pixel, expected, options);
                        allowed = tolerance;
                    }
                } else if (inWindow) {
                    if (!beyond) continue;
                    expected = beyond(x, y);
                }
                const uint32_t actual = screen[(y - read.top) * width + (x - read.left)];
                if (!Near(actual, expected, allowed)) {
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
    regions.reserve(70000);
    while (HRGN region = CreateRectRgn(0, 0, 1, 1)) regions.push_back(region);
    for (HRGN region : regions) DeleteObject(region);
    return static_cast<int>(regions.size());
}

HTALVOBITMAP OpenAlphaBands(int width, int height)
{
    static const uint32_t bands[4] = {0xFFC04010, 0x80804000, 0x40004040, 0x00000000};
    return OpenBands(bands, width, height);
}

HTALVOBITMAP OpenKeyedBands(int width, int height)
{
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
