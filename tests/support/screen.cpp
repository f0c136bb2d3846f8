// SPDX-License-Identifier: MIT
#include "tests/support/screen.h"

#include <cstdlib>

#include "tests/support/gdi_objects.h"

namespace orvane_test {

std::vector<uint32_t> ReadScreen(const RECT& rect)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // A rectangle of zero width or height ends here, before any GDI object is made.
    if (pixels.empty()) return pixels;

    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP section = CreateTopDownDib(width, height, &bits);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GDI may batch the BitBlt, so it must be flushed before the bitmap's memory is read directly.
    GdiFlush();
    const uint32_t* source = static_cast<const uint32_t*>(bits);
    // The top byte of a copied screen pixel carries no colour; clearing it lets results compare
    // equal to 0x00RRGGBB values.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = source[i] & 0x00FFFFFF;
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

uint32_t ReadScreenPixel(int x, int y)
{
    RECT rect = {x, y, x + 1, y + 1};
    return ReadScreen(rect)[0];
}

uint32_t PatternPixel(int x, int y, int phase)
{
    // The masks keep each channel in 0 to 255 for negative coordinates too. At (1, 2) in phase 0
    // the channels are 13, 10 and 9, giving 0x0D0A09.
    const uint32_t red = (x * 7 + y * 3 + phase * 85) & 0xFF;
    const uint32_t green = (y * 5 + (x >> 3) + phase * 113) & 0xFF;
    const uint32_t blue = ((x ^ y) * 3 + phase * 171) & 0xFF;
    return red << 16 | green << 8 | blue;
}

bool WaitUntilScreenShows(const RECT& rect, const std::function<uint32_t(int x, int y)>& expected,
                          DWORD milliseconds)
{
    const int width = rect.right - rect.left;
    // The screen is read before the time is checked, so even a limit of 0 gets one comparison.
    for (DWORD start = GetTickCount();; Sleep(1)) {
        const std::vector<uint32_t> screen = ReadScreen(rect);
        bool shows = true;
        // Stops at the first mismatch; an empty rectangle skips the loop, and with it the division
        // by width, and counts as shown.
        for (size_t i = 0; i < screen.size() && shows; ++i)
            shows = screen[i] == expected(rect.left + static_cast<int>(i % width), rect.top + static_cast<int>(i / width));
        if (shows) return true;
        if (GetTickCount() - start >= milliseconds) return false;
    }
}

uint32_t GradientPixel(int x, int y)
{
    // Triangle waves: soft bands of colour that change everywhere.
    auto wave = [](int v, int period) { return static_cast<uint32_t>(std::abs(v % period - period / 2) * 510 / period); };
    // The offsets keep the remainder from going negative for coordinates down to -1000. With
    // period 90, wave falls from 255 at 0 to 0 at 45 and rises again; blue stays within 64 to 191.
    return wave(x + 1000, 90) << 16 | wave(y + 1000, 70) << 8 | (64 + wave(x + y + 2000, 130) / 2);
}

}  // namespace orvane_test
