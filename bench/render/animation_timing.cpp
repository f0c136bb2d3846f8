// SPDX-License-Identifier: MIT
// An animation: a per-pixel-alpha image drawn anew every frame (same shape,
// new colour and alpha inside) and shown again, at 256 x 256 and 1024 x 768,
// under Wine, every path in the same run, in interleaved rounds (medians):
//   emulated: SetImage through the emulated renderer, then UpdateWindow;
//   layered:  SetImage through the layered renderer (one UpdateLayeredWindow);
//   raw:      UpdateLayeredWindow of the same pixels from a DIB section of
//             this program's own, on a plain layered window, no library.
// The drawing itself is not timed (it is the same for every path): each
// frame's pixels are copied into the image before the frame's clock starts.
// Each frame ends with the thread's queue emptied and a screen pixel read
// back: then the X server has drawn it.
// Usage: render_animation_timing [frames per round] [rounds] [--breakdown]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/render/call_timers.h"
#include "bench/render/render_bench.h"
#include "orvane/image/layered_image.h"
#include "orvane/render/emulated_renderer.h"
#include "orvane/render/layered_api.h"
#include "orvane/render/layered_renderer.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_bench::EmptyQueue;
using orvane_bench::Median;
using orvane_bench::Now;

namespace {

constexpr int kLeft = 100, kTop = 100;
constexpr int kDrawn = 8;  // frames drawn ahead, shown in turn

// The peer: a layered window fed straight from a DIB section.
class RawLayered {
public:
    RawLayered(int width, int height)
        : window_(RECT{kLeft, kTop, kLeft + width, kTop + height}, WS_POPUP, WS_EX_LAYERED), width_(width), height_(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~RawLayered()
    {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }

    HWND hwnd() const { return window_.hwnd(); }
    void* bits() const { return bits_; }

    void Show()
    {
        SIZE size = {width_, height_};
        POINT origin = {0, 0};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(window_.hwnd(), nullptr, nullptr, &size, dc_, &origin, 0, &blend, ULW_ALPHA);
    }

private:
    orvane_test::TestWindow window_;
    int width_, height_;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
};

struct Path {
    const char* name;
    HWND window;
    void* pixels;                  // where this path's frame is written
    std::function<void()> show;    // shows the frame just written, completely
    std::vector<double> ms;        // per frame, one entry per round
};

struct Size {
    int width, height;
};

void Animate(const Size& size, int frames, int rounds, bool breakdown)
{
    const size_t bytes = static_cast<size_t>(size.width) * size.height * 4;
    std::vector<std::vector<uint8_t>> drawn(kDrawn);
    orvane::LayeredImage scratch;
    for (int k = 0; k < kDrawn; ++k) {
        orvane_bench::DrawSlab(scratch, size.width, size.height, k);
        drawn[k].assign(scratch.bits, scratch.bits + bytes);
    }

    const RECT rect = {kLeft, kTop, kLeft + size.width, kTop + size.height};
    orvane::LayeredImage emulatedImage, layeredImage;
    orvane_bench::DrawSlab(emulatedImage, size.width, size.height, 0);
    orvane_bench::DrawSlab(layeredImage, size.width, size.height, 0);

    orvane_test::TestWindow emulatedWindow(rect, WS_POPUP);
    orvane::EmulatedRenderer emulated(emulatedWindow.hwnd(), 1);
    emulated.fitToImage = true;
    emulatedWindow.SetHook(orvane_bench::ForwardTo(&emulated));

    orvane_test::TestWindow layeredWindow(rect, WS_POPUP);
    orvane::LayeredApi api;
    if (!api.available) return;
    orvane::LayeredRenderer layered(&api, layeredWindow.hwnd(), 1);
    layered.fitToImage = true;
    layeredWindow.SetHook(orvane_bench::ForwardTo(&layered));
    layered.SetImage(&layeredImage, true, 0, false, 255);

    RawLayered raw(size.width, size.height);
    std::memcpy(raw.bits(), drawn[0].data(), bytes);
    raw.Show();

    HWND e = emulatedWindow.hwnd();
    std::vector<Path> paths = {
        {"emulated", e, emulatedImage.bits,
         [&] {
             emulated.SetImage(&emulatedImage, true, 0, false, 255);
             UpdateWindow(e);
             EmptyQueue();
         },
         {}},
        {"layered", layeredWindow.hwnd(), layeredImage.bits,
         [&] {
             layered.SetImage(&layeredImage, true, 0, false, 255);
             EmptyQueue();
         },
         {}},
        {"raw", raw.hwnd(), raw.bits(),
         [&] {
             raw.Show();
             EmptyQueue();
         },
         {}},
    };
    for (Path& path : paths) ShowWindow(path.window, SW_HIDE);
    ShowWindow(e, SW_SHOWNA);
    orvane_test::PumpMessages(100);
    emulated.SetImage(&emulatedImage, true, 0, false, 255);  // the first: takes the capture
    ShowWindow(e, SW_HIDE);

    auto run = [&](Path& path, int count, int* frame) {
        double total = 0;
        for (int i = 0; i < count; ++i) {
            std::memcpy(path.pixels, drawn[(*frame)++ % kDrawn].data(), bytes);
            const double start = Now();
            path.show();
            total += Now() - start;
        }
        return total * 1000 / count;
    };

    std::vector<double> toLayered, layeredToRaw;
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < paths.size(); ++k) {
            Path& path = paths[(k + round) % paths.size()];
            ShowWindow(path.window, SW_SHOWNA);
            orvane_test::PumpMessages(60);
            int frame = 0;
            run(path, 3, &frame);  // settle, unmeasured
            path.ms.push_back(run(path, frames, &frame));
            ShowWindow(path.window, SW_HIDE);
            orvane_test::PumpMessages(40);
        }
        toLayered.push_back(paths[0].ms.back() / paths[1].ms.back());
        layeredToRaw.push_back(paths[1].ms.back() / paths[2].ms.back());
    }

    std::printf("animation: %d x %d per-pixel alpha, a new image every frame, %d interleaved rounds of %d frames,"
                " medians\n",
                size.width, size.height, rounds, frames);
    std::printf("  emulated frame (SetImage, paint)             %7.3f ms\n", Median(paths[0].ms));
    std::printf("  layered frame (SetImage: UpdateLayeredWindow) %7.3f ms\n", Median(paths[1].ms));
    std::printf("  raw UpdateLayeredWindow, no library          %7.3f ms\n", Median(paths[2].ms));
    std::printf("  emulated / layered: %6.2f (target at most 1.0)\n", Median(toLayered));
    std::printf("  layered / raw:      %6.2f\n", Median(layeredToRaw));

    if (breakdown) {
        ShowWindow(e, SW_SHOWNA);
        orvane_test::PumpMessages(60);
        int frame = 0;
        run(paths[0], 3, &frame);
        double ms;
        {
            orvane_bench::CallTimers timers;
            emulatedWindow.SetHook(orvane_bench::CallTimers::TimedForward(&emulated));
            ms = run(paths[0], frames * rounds, &frame);
            std::printf("  where the emulated frame's time goes (own time per frame, timers on; %.3f ms per frame):\n",
                        ms);
            timers.Print(frames * rounds, ms);
        }
        ShowWindow(e, SW_HIDE);
    }
    emulatedWindow.SetHook(nullptr);
    layeredWindow.SetHook(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const bool breakdown = argc > 3 && std::strcmp(argv[3], "--breakdown") == 0;
    if (frames <= 0 || rounds <= 0) return 2;

    orvane_test::WindowThread backdrop;
    backdrop.AddPattern(RECT{0, 0, 1280, 1024}, 0);
    orvane_test::PumpMessages(100);
    for (const Size& size : {Size{256, 256}, Size{1024, 768}}) Animate(size, frames, rounds, breakdown);
    return 0;
}
