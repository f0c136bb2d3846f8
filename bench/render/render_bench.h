// SPDX-License-Identifier: MIT
// What the render timing programs share: the per-pixel images they show, the
// clock, the queue pump and the hook that hands a test window's messages to a
// renderer. Windows only; run under Wine.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "orvane/image/layered_image.h"
#include "orvane/render/window_renderer.h"
#include "tests/support/test_window.h"

namespace orvane_bench {

inline double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Handles everything pending; Wine hands a window's new pixels to the X
// server when its thread finds the queue empty. Then reads one pixel back
// from the screen: X requests are queued, and this round trip on the
// thread's own connection ends only once the server has carried out every
// request before it, so a step is timed until its pixels are on the screen.
// The screen DC is held for the whole run: a drag does not pay for one.
inline void EmptyQueue()
{
    static const HDC screen = GetDC(nullptr);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    GetPixel(screen, 200, 200);
}

// The test window's hook: every message to `renderer` first.
inline orvane_test::TestWindow::Hook ForwardTo(orvane::WindowRenderer* renderer)
{
    return [renderer](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        return renderer->HandleMessage(result, message, wParam, lParam);
    };
}

// Premultiplied: a rounded slab whose alpha falls off towards the edges and
// breathes with `frame`, fully transparent outside. The shape (which pixels
// have alpha 0) is the same for every frame; colour and alpha inside change.
inline void DrawSlab(orvane::LayeredImage& image, int width, int height, int frame)
{
    if (image.width != width || image.height != height || !image.bits) image.Create(nullptr, 32, width, height);
    const int corner = width < 160 ? 16 : 40;
    const int band = width < 160 ? 24 : 96;
    const uint32_t pulse = static_cast<uint32_t>(frame * 7 % 64);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLines[y]);
        for (int x = 0; x < width; ++x) {
            const int dx = x < width / 2 ? x : width - 1 - x, dy = y < height / 2 ? y : height - 1 - y;
            const int edge = dx < dy ? dx : dy;
            const bool cut = dx < corner && dy < corner &&
                             (corner - dx) * (corner - dx) + (corner - dy) * (corner - dy) > corner * corner;
            const uint32_t a = cut ? 0 : static_cast<uint32_t>(edge >= band ? 190 + pulse : 40 + edge * 150 / band);
            const uint32_t r = ((x + frame * 5) * 255 / width & 0xFF) * a / 255;
            const uint32_t g = ((y + frame * 3) * 255 / height & 0xFF) * a / 255;
            const uint32_t b = 0x80 * a / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

}  // namespace orvane_bench
