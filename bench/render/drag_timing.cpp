// SPDX-License-Identifier: MIT
// Dragging a 1024 x 768 per-pixel-alpha window by steps of 4 pixels under
// Wine, every path in the same run, in interleaved rounds (medians):
//   emulated:  MoveWindow (the capture of the uncovered strip, and for this
//              popup the composition and the copy to the window, happen
//              inside), then UpdateWindow, as an application's drag does;
//   floor:     the work an emulated step cannot do without, on a plain window
//              of the same shape: one strip read from the screen, one copy of
//              the overlap between two kept images, the move, one blend into
//              a kept image, one copy to the window;
//   layered:   the layered renderer as the library drives it in per-pixel
//              mode: MoveWindow alone, the system moves the window;
//   layered, image changed every step: MoveWindow, then UpdateLayeredWindow
//              of the whole image through the layered renderer.
// Each step ends with the thread's queue emptied, which is when Wine hands
// the window's pixels to the X server, and a screen pixel read back: then
// the X server has drawn them.
// With --breakdown, where the emulated step's and the floor's time goes.
// Usage: render_drag_timing [steps per round] [rounds] [--breakdown]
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
#include "orvane/shape/image_region.h"
#include "tests/support/import_hook.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_bench::EmptyQueue;
using orvane_bench::Median;
using orvane_bench::Now;

namespace {

constexpr int kWidth = 1024, kHeight = 768, kTop = 100;
constexpr int kStep = 4;
constexpr int kTravel = 256;  // the screen is 1280 wide: back and forth
constexpr int kSettle = 8;

// x of step i, back and forth over kTravel.
int StepX(int i)
{
    const int phase = (i * kStep) % (2 * kTravel);
    return phase < kTravel ? phase : 2 * kTravel - phase;
}

// Screen pixels copied by BitBlt from a device context that is not a memory
// DC (the capture's desktop DC), counted through this program's import.
class ScreenReads : public orvane_test::ActiveSeam<ScreenReads> {
public:
    bool applied() const { return hook_.applied(); }

    long long pixels = 0;

private:
    static BOOL WINAPI CountingBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
                                      DWORD rop)
    {
        ScreenReads& reads = active();
        if (source && GetObjectType(source) == OBJ_DC) reads.pixels += static_cast<long long>(width) * height;
        return reads.hook_.original()(target, x, y, width, height, source, sx, sy, rop);
    }

    orvane_test::ImportHook<decltype(BitBlt)> hook_{orvane_test::ThisProgram(), "GDI32.dll", "BitBlt",
                                                    &CountingBitBlt};
};

// The floor's window paints nothing itself: what it shows is copied in by
// the floor step.
bool FloorHook(HWND window, UINT message, LPARAM lParam, LRESULT* result)
{
    // Its old pixels are of no use at the new place, as on the emulated path.
    if (message == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOCOPYBITS;
    if (message == WM_ERASEBKGND) {
        *result = 1;
        return true;
    }
    if (message == WM_PAINT) {
        ValidateRect(window, nullptr);
        *result = 0;
        return true;
    }
    return false;
}

// The floor: a plain window with the image's shape, two kept capture
// images, a kept picture, the screen DC and the window's DC held throughout.
class Floor {
public:
    explicit Floor(orvane::LayeredImage& image)
        : window_(RECT{0, kTop, kWidth, kTop + kHeight}, WS_POPUP), image_(image)
    {
        window_.SetHook([window = window_.hwnd()](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
            return FloorHook(window, message, lParam, result);
        });
        HRGN region = nullptr;
        orvane::PixelView view = {image.width, image.height, image.stride, image.bits, orvane::Argb32Premultiplied};
        orvane::CreateAlphaRegion(&region, &view);
        SetWindowRgn(window_.hwnd(), region, TRUE);
        previous_.Create(nullptr, 32, kWidth, kHeight);
        current_.Create(nullptr, 32, kWidth, kHeight);
        picture_.Create(nullptr, 32, kWidth, kHeight);
        screen_ = GetWindowDC(GetDesktopWindow());
        target_ = GetDC(window_.hwnd());
    }
    ~Floor()
    {
        ReleaseDC(window_.hwnd(), target_);
        ReleaseDC(GetDesktopWindow(), screen_);
    }

    HWND hwnd() const { return window_.hwnd(); }

    // One step from x `from` to x `to`; adds each part's time to `parts`.
    void Step(int from, int to, double parts[5])
    {
        const int dx = to - from;
        const int stripLeft = dx > 0 ? from + kWidth : to;
        const int stripWidth = dx > 0 ? dx : -dx;
        double t = Now(), u;
        BitBlt(current_.dc, stripLeft - to, 0, stripWidth, kHeight, screen_, stripLeft, kTop, SRCCOPY);
        u = Now(), parts[1] += u - t, t = u;
        const int overlapLeft = dx > 0 ? to : from;
        BitBlt(current_.dc, overlapLeft - to, 0, kWidth - stripWidth, kHeight, previous_.dc, overlapLeft - from, 0,
               SRCCOPY);
        u = Now(), parts[2] += u - t, t = u;
        MoveWindow(window_.hwnd(), to, kTop, kWidth, kHeight, TRUE);
        u = Now(), parts[0] += u - t, t = u;
        orvane::PixelView destination, behind;
        orvane::MakePixelView(&destination, &picture_);
        orvane::MakePixelView(&behind, &current_);
        const orvane::PixelView view = {image_.width, image_.height, image_.stride, image_.bits,
                                        orvane::Argb32Premultiplied};
        GdiFlush();
        destination.Blend(view, orvane::PixelPoint{0, 0}, behind, orvane::PixelPoint{0, 0}, 255);
        u = Now(), parts[3] += u - t, t = u;
        BitBlt(target_, 0, 0, kWidth, kHeight, picture_.dc, 0, 0, SRCCOPY);
        EmptyQueue();
        u = Now(), parts[4] += u - t, t = u;
        previous_.Swap(current_);
    }

private:
    orvane_test::TestWindow window_;
    orvane::LayeredImage& image_;
    orvane::LayeredImage previous_, current_, picture_;
    HDC screen_ = nullptr;
    HDC target_ = nullptr;
};

struct Path {
    const char* name;
    HWND window;
    std::function<void(int step)> step;  // moves to StepX(step) and completes it
    std::function<void()> shown;         // after the window is shown again
    std::vector<double> ms;              // per step, one entry per round
};

// Shows only `path`'s window, lets the screen settle, then times `steps` steps.
double Round(Path& path, int steps, int* cursor)
{
    ShowWindow(path.window, SW_SHOWNA);
    orvane_test::PumpMessages(100);
    if (path.shown) path.shown();
    for (int i = 0; i < kSettle; ++i) path.step((*cursor)++);
    const double start = Now();
    for (int i = 0; i < steps; ++i) path.step((*cursor)++);
    const double ms = (Now() - start) * 1000 / steps;
    ShowWindow(path.window, SW_HIDE);
    orvane_test::PumpMessages(50);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 40;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const bool breakdown = argc > 3 && std::strcmp(argv[3], "--breakdown") == 0;
    if (steps <= 0 || rounds <= 0) return 2;

    orvane_test::WindowThread backdrop;  // what lies behind: another thread's window
    backdrop.AddPattern(RECT{0, 0, 1280, 1024}, 0);
    orvane::LayeredImage image;
    orvane_bench::DrawSlab(image, kWidth, kHeight, 0);

    orvane_test::TestWindow emulatedWindow(RECT{0, kTop, kWidth, kTop + kHeight}, WS_POPUP);
    orvane::EmulatedRenderer emulated(emulatedWindow.hwnd(), 1);
    emulated.fitToImage = true;
    emulatedWindow.SetHook(orvane_bench::ForwardTo(&emulated));
    emulated.SetImage(&image, true, 0, false, 255);

    orvane_test::TestWindow layeredWindow(RECT{0, kTop, kWidth, kTop + kHeight}, WS_POPUP);
    orvane::LayeredApi api;
    if (!api.available) return 4;
    orvane::LayeredRenderer layered(&api, layeredWindow.hwnd(), 1);
    layered.fitToImage = true;
    layeredWindow.SetHook(orvane_bench::ForwardTo(&layered));
    layered.SetImage(&image, true, 0, false, 255);

    Floor floor(image);
    double floorParts[5] = {};
    int floorX = 0;

    HWND e = emulatedWindow.hwnd(), l = layeredWindow.hwnd();
    auto move = [](HWND window, int i) { MoveWindow(window, StepX(i), kTop, kWidth, kHeight, TRUE); };
    std::vector<Path> paths = {
        {"emulated", e, [&](int i) { move(e, i); UpdateWindow(e); EmptyQueue(); },
         [&] { emulated.Refresh(); UpdateWindow(e); EmptyQueue(); }, {}},
        {"floor", floor.hwnd(),
         [&](int i) {
             floor.Step(floorX, StepX(i), floorParts);
             floorX = StepX(i);
         },
         [&] {
             double unused[5] = {};
             floor.Step(floorX, floorX, unused);  // the picture of where it is, before the first move
         },
         {}},
        {"layered", l, [&](int i) { move(l, i); EmptyQueue(); }, nullptr, {}},
        {"layered-upload", l, [&](int i) { move(l, i); layered.SetImage(&image, true, 0, false, 255); EmptyQueue(); },
         nullptr, {}},
    };
    for (Path& path : paths) ShowWindow(path.window, SW_HIDE);
    MoveWindow(floor.hwnd(), 0, kTop, kWidth, kHeight, TRUE);

    // Screen pixels the emulated path reads per step, in a drag of its own.
    long long pixelsRead = 0;
    {
        ScreenReads reads;
        if (!reads.applied()) return 3;
        int cursor = 0;
        Round(paths[0], steps, &cursor);
        ShowWindow(e, SW_SHOWNA);
        orvane_test::PumpMessages(100);  // the refresh a reordering brings
        reads.pixels = 0;
        for (int i = 0; i < steps; ++i) paths[0].step(cursor++);
        pixelsRead = reads.pixels / steps;
        ShowWindow(e, SW_HIDE);
    }

    std::vector<double> toFloor, toLayered, toUpload;
    for (int round = 0; round < rounds; ++round) {
        int cursor = 0;
        // Each round starts with another path, so none is always first.
        for (size_t k = 0; k < paths.size(); ++k) {
            Path& path = paths[(k + round) % paths.size()];
            path.ms.push_back(Round(path, steps, &cursor));
        }
        toFloor.push_back(paths[0].ms.back() / paths[1].ms.back());
        toLayered.push_back(paths[0].ms.back() / paths[2].ms.back());
        toUpload.push_back(paths[0].ms.back() / paths[3].ms.back());
    }
    const double perFloorStep = 1000.0 / (static_cast<double>(rounds) * (steps + kSettle));

    std::printf("drag: %d x %d per-pixel alpha, steps of %d pixels, %d interleaved rounds of %d steps, medians\n",
                kWidth, kHeight, kStep, rounds, steps);
    std::printf("  emulated step (move, capture, paint)          %7.3f ms\n", Median(paths[0].ms));
    std::printf("  emulated floor (move, strip, overlap, blend, copy) %7.3f ms:", Median(paths[1].ms));
    const char* partNames[5] = {"move", "strip", "overlap", "blend", "copy+queue"};
    for (int p = 0; p < 5; ++p) std::printf(" %s %.3f", partNames[p], floorParts[p] * perFloorStep);
    std::printf(" (means)\n");
    std::printf("  layered as the library drives it (move alone) %7.3f ms\n", Median(paths[2].ms));
    std::printf("  layered, image changed every step             %7.3f ms (UpdateLayeredWindow of the whole image)\n",
                Median(paths[3].ms));
    std::printf("  emulated / floor:                          %6.2f (target at most 1.5); by round:", Median(toFloor));
    for (double ratio : toFloor) std::printf(" %.2f", ratio);
    std::printf("\n");
    std::printf("  emulated / layered (move alone):           %6.2f\n", Median(toLayered));
    std::printf("  emulated / layered, image changed every step: %6.2f\n", Median(toUpload));
    std::printf("  screen pixels the emulated step read: %lld (a %d x %d strip is %d)\n", pixelsRead, kStep,
                kHeight, kStep * kHeight);

    if (breakdown) {
        int cursor = 0;
        ShowWindow(e, SW_SHOWNA);
        orvane_test::PumpMessages(100);
        paths[0].shown();
        for (int i = 0; i < kSettle; ++i) paths[0].step(cursor++);
        orvane_bench::CallTimers timers;
        emulatedWindow.SetHook(orvane_bench::CallTimers::TimedForward(&emulated));
        const double start = Now();
        for (int i = 0; i < steps * rounds; ++i) paths[0].step(cursor++);
        const double ms = (Now() - start) * 1000 / (steps * rounds);
        std::printf("  where the emulated step's time goes (own time per step, timers on; %.3f ms per step):\n", ms);
        timers.Print(steps * rounds, ms);
        emulatedWindow.SetHook(orvane_bench::ForwardTo(&emulated));
        ShowWindow(e, SW_HIDE);

        // The floor's step under the same timers, for what the emulated step
        // does beyond it; the blend is the program's own code there.
        ShowWindow(floor.hwnd(), SW_SHOWNA);
        orvane_test::PumpMessages(100);
        paths[1].shown();
        for (int i = 0; i < kSettle; ++i) paths[1].step(cursor++);
        timers.Reset();
        const double floorStart = Now();
        for (int i = 0; i < steps * rounds; ++i) paths[1].step(cursor++);
        const double floorMs = (Now() - floorStart) * 1000 / (steps * rounds);
        std::printf("  where the floor's step goes (timers on; %.3f ms per step):\n", floorMs);
        timers.Print(steps * rounds, floorMs);
    }

    for (Path& path : paths) ShowWindow(path.window, SW_HIDE);
    emulatedWindow.SetHook(nullptr);
    layeredWindow.SetHook(nullptr);
    return 0;
}
