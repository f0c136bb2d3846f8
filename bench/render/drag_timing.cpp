// SPDX-License-Identifier: MIT
// Dragging a 1024 x 768 per-pixel-alpha window by steps of 4 pixels under
// Wine, every path in the same run, in interleaved rounds (medians):
//   emulated:  MoveWindow (the capture of the uncovered strip, and for this
//              popup the composition and the copy to the window, happen
//              inside), then UpdateWindow, as an application's drag does;
//   floors:    the work an emulated step cannot do without, written by hand
//              on a plain window of the same shape, in several ways (below,
//              at Floor); the fastest, by median, is the floor;
//   layered:   the layered renderer as the library drives it in per-pixel
//              mode: MoveWindow alone, the system moves the window;
//   layered, image changed every step: MoveWindow, then UpdateLayeredWindow
//              of the whole image through the layered renderer.
// Each step ends with the thread's queue emptied, which is when Wine hands
// the window's pixels to the X server, and a screen pixel read back: then
// the X server has drawn them. After each round's last step the screen over
// the window is compared with the image blended over the backdrop, exactly.
// With --breakdown, where the emulated step's and the best floor's time goes.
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
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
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

// The floors: the fastest steps written by hand for the same traffic, each a
// plain window with the image's shape, the screen DC and the window's DC held
// throughout, the move being the application's MoveWindow:
//   two images:  the strip read from the screen into a kept capture image,
//                the overlap copied from the previous one, the move, one
//                blend into a kept picture, one BitBlt to the window;
//   screen image: the background kept in one image of the screen's size,
//                the strip read to its place there (no overlap to copy), the
//                move, the blend reading it at the window's place, BitBlt;
//   screen image, SetDIBitsToDevice: the same, the picture copied from its
//                pixels instead of its memory DC.
class Floor {
public:
    enum Kind { kTwoImages, kScreenImage, kScreenImageDib };

    Floor(orvane::LayeredImage& image, Kind kind, HWND backdrop)
        : window_(RECT{0, kTop, kWidth, kTop + kHeight}, WS_POPUP), image_(image), kind_(kind), backdrop_(backdrop)
    {
        window_.SetHook([window = window_.hwnd()](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
            return FloorHook(window, message, lParam, result);
        });
        HRGN region = nullptr;
        orvane::PixelView view = {image.width, image.height, image.stride, image.bits, orvane::Argb32Premultiplied};
        orvane::CreateAlphaRegion(&region, &view);
        SetWindowRgn(window_.hwnd(), region, TRUE);
        if (kind == kTwoImages) {
            previous_.Create(nullptr, 32, kWidth, kHeight);
            current_.Create(nullptr, 32, kWidth, kHeight);
        } else {
            current_.Create(nullptr, 32, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        }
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

    // The whole background at x `at`, before the first step of a round.
    void Start(int at)
    {
        ShowWindow(window_.hwnd(), SW_HIDE);
        // Until the backdrop has painted again everywhere the drag goes,
        // which other paths' windows may have left a moment ago.
        const RECT r = {0, kTop, kTravel + kWidth, kTop + kHeight};
        orvane_test::WaitUntilScreenShows(r, [](int x, int y) { return orvane_test::PatternPixel(x, y, 0); });
        const int left = kind_ == kTwoImages ? 0 : at, top = kind_ == kTwoImages ? 0 : kTop;
        BitBlt(current_.dc, left, top, kWidth, kHeight, screen_, at, kTop, SRCCOPY);
        MoveWindow(window_.hwnd(), at, kTop, kWidth, kHeight, TRUE);
        ShowWindow(window_.hwnd(), SW_SHOWNA);
        double unused[5] = {};
        Paint(at, unused);
        if (kind_ == kTwoImages) previous_.Swap(current_);
    }

    // One step from x `from` to x `to`; adds each part's time to `parts`.
    void Step(int from, int to, double parts[5])
    {
        const int dx = to - from;
        const int stripLeft = dx > 0 ? from + kWidth : to;
        const int stripWidth = dx > 0 ? dx : -dx;
        double t = Now(), u;
        // The one window beneath (another thread's) paints what is pending
        // there first, as the library makes the windows under a strip do.
        if (GetUpdateRect(backdrop_, nullptr, FALSE))
            SendMessageTimeoutA(backdrop_, WM_PAINT, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, 50, nullptr);
        if (kind_ == kTwoImages)
            BitBlt(current_.dc, stripLeft - to, 0, stripWidth, kHeight, screen_, stripLeft, kTop, SRCCOPY);
        else
            BitBlt(current_.dc, stripLeft, kTop, stripWidth, kHeight, screen_, stripLeft, kTop, SRCCOPY);
        u = Now(), parts[1] += u - t, t = u;
        if (kind_ == kTwoImages) {
            const int overlapLeft = dx > 0 ? to : from;
            BitBlt(current_.dc, overlapLeft - to, 0, kWidth - stripWidth, kHeight, previous_.dc, overlapLeft - from, 0,
                   SRCCOPY);
        }
        u = Now(), parts[2] += u - t, t = u;
        MoveWindow(window_.hwnd(), to, kTop, kWidth, kHeight, TRUE);
        u = Now(), parts[0] += u - t, t = u;
        Paint(to, parts);
        if (kind_ == kTwoImages) previous_.Swap(current_);
    }

private:
    // The blend at x `at` into the picture, and its copy to the window.
    void Paint(int at, double parts[5])
    {
        double t = Now(), u;
        orvane::PixelView destination, behind;
        orvane::MakePixelView(&destination, &picture_);
        orvane::MakePixelView(&behind, &current_);
        const orvane::PixelView view = {image_.width, image_.height, image_.stride, image_.bits,
                                        orvane::Argb32Premultiplied};
        const orvane::PixelPoint origin = kind_ == kTwoImages ? orvane::PixelPoint{0, 0} : orvane::PixelPoint{-at, -kTop};
        GdiFlush();
        destination.Blend(view, orvane::PixelPoint{0, 0}, behind, origin, 255);
        u = Now(), parts[3] += u - t, t = u;
        if (kind_ == kScreenImageDib)
            SetDIBitsToDevice(target_, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, picture_.bits, picture_.info,
                              DIB_RGB_COLORS);
        else
            BitBlt(target_, 0, 0, kWidth, kHeight, picture_.dc, 0, 0, SRCCOPY);
        // All of it is painted: no WM_PAINT to dispatch, as on the emulated path.
        ValidateRect(window_.hwnd(), nullptr);
        EmptyQueue();
        u = Now(), parts[4] += u - t, t = u;
    }

    orvane_test::TestWindow window_;
    orvane::LayeredImage& image_;
    Kind kind_;
    HWND backdrop_;
    // Two images: the capture for the place before the step, and the next.
    // Screen image: `current_` alone, of the screen's size.
    orvane::LayeredImage previous_, current_, picture_;
    HDC screen_ = nullptr;
    HDC target_ = nullptr;
};

// Whether the screen over `window` shows `image` blended over the backdrop
// exactly, pixel for pixel, as the emulated path composes it. Where the
// shape cuts the window away the backdrop's own thread repaints what a move
// uncovered, a moment later: up to 300 ms are given for that. A wrong copy
// of the background does not mend itself meanwhile.
bool ShowsExactly(HWND window, const orvane::LayeredImage& image)
{
    RECT r;
    GetWindowRect(window, &r);
    const orvane_test::ShownOptions perPixel = {true, 0, false, 255};
    const int width = r.right - r.left;
    for (DWORD start = GetTickCount();; Sleep(5)) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        const std::vector<uint32_t> screen = orvane_test::ReadScreen(r);
        size_t i = 0;
        for (; i < screen.size(); ++i) {
            const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            uint32_t pixel;
            std::memcpy(&pixel, image.scanLines[y] + 4 * x, 4);
            const uint32_t under = orvane_test::PatternPixel(r.left + x, r.top + y, 0);
            const uint32_t expected =
                orvane_test::IsShown(pixel, perPixel) ? orvane_test::EmulatedPixel(pixel, under, perPixel) : under;
            if (screen[i] != expected) break;
        }
        if (i == screen.size()) return true;
        if (GetTickCount() - start >= 300) return false;
    }
}

struct Path {
    const char* name;
    HWND window;
    std::function<void(int step)> step;  // moves to StepX(step) and completes it
    std::function<void()> shown;         // after the window is shown again
    std::vector<double> ms;              // per step, one entry per round
    bool checked;                        // compared with the exact picture after each round
    int exact;                           // rounds whose last step showed it
};

// Shows only `path`'s window, lets the screen settle, then times `steps`
// steps; counts the round as exact when the screen shows `image` exactly
// after the last one.
double Round(Path& path, int steps, int* cursor, const orvane::LayeredImage& image)
{
    ShowWindow(path.window, SW_SHOWNA);
    orvane_test::PumpMessages(100);
    if (path.shown) path.shown();
    for (int i = 0; i < kSettle; ++i) path.step((*cursor)++);
    const double start = Now();
    for (int i = 0; i < steps; ++i) path.step((*cursor)++);
    const double ms = (Now() - start) * 1000 / steps;
    if (path.checked && ShowsExactly(path.window, image)) ++path.exact;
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
    HWND backdropWindow = backdrop.AddPattern(RECT{0, 0, 1280, 1024}, 0);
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

    Floor floors[] = {{image, Floor::kTwoImages, backdropWindow},
                      {image, Floor::kScreenImage, backdropWindow},
                      {image, Floor::kScreenImageDib, backdropWindow}};
    const char* floorNames[] = {"floor, two images", "floor, screen image", "floor, screen image, SetDIBitsToDevice"};
    constexpr int kFloors = 3;
    double floorParts[kFloors][5] = {};
    int floorX[kFloors] = {};

    HWND e = emulatedWindow.hwnd(), l = layeredWindow.hwnd();
    auto move = [](HWND window, int i) { MoveWindow(window, StepX(i), kTop, kWidth, kHeight, TRUE); };
    std::vector<Path> paths = {
        {"emulated", e, [&](int i) { move(e, i); UpdateWindow(e); EmptyQueue(); },
         [&] { emulated.Refresh(); UpdateWindow(e); EmptyQueue(); }, {}, true, 0},
        // Composed by the system, which rounds its own way (and under Wine
        // without a compositor shows premultiplied colour opaque).
        {"layered", l, [&](int i) { move(l, i); EmptyQueue(); }, nullptr, {}, false, 0},
        {"layered-upload", l, [&](int i) { move(l, i); layered.SetImage(&image, true, 0, false, 255); EmptyQueue(); },
         nullptr, {}, false, 0},
    };
    for (int f = 0; f < kFloors; ++f)
        paths.push_back({floorNames[f], floors[f].hwnd(),
                         [&, f](int i) {
                             floors[f].Step(floorX[f], StepX(i), floorParts[f]);
                             floorX[f] = StepX(i);
                         },
                         [&, f] { floors[f].Start(floorX[f]); }, {}, true, 0});
    constexpr size_t kFirstFloor = 3;
    for (Path& path : paths) ShowWindow(path.window, SW_HIDE);

    // Screen pixels the emulated path reads per step, in a drag of its own.
    long long pixelsRead = 0;
    {
        ScreenReads reads;
        if (!reads.applied()) return 3;
        int cursor = 0;
        Round(paths[0], steps, &cursor, image);
        paths[0].exact = 0;
        ShowWindow(e, SW_SHOWNA);
        orvane_test::PumpMessages(100);  // the refresh a reordering brings
        reads.pixels = 0;
        for (int i = 0; i < steps; ++i) paths[0].step(cursor++);
        pixelsRead = reads.pixels / steps;
        ShowWindow(e, SW_HIDE);
    }

    // By round: the emulated step over each floor and each layered path.
    std::vector<double> toLayered, toUpload, toFloor[kFloors];
    for (int round = 0; round < rounds; ++round) {
        int cursor = 0;
        // Each round starts with another path, so none is always first.
        for (size_t k = 0; k < paths.size(); ++k) {
            Path& path = paths[(k + round) % paths.size()];
            path.ms.push_back(Round(path, steps, &cursor, image));
        }
        for (int f = 0; f < kFloors; ++f) toFloor[f].push_back(paths[0].ms.back() / paths[kFirstFloor + f].ms.back());
        toLayered.push_back(paths[0].ms.back() / paths[1].ms.back());
        toUpload.push_back(paths[0].ms.back() / paths[2].ms.back());
    }
    const double perFloorStep = 1000.0 / (static_cast<double>(rounds) * (steps + kSettle));

    std::printf("drag: %d x %d per-pixel alpha, steps of %d pixels, %d interleaved rounds of %d steps, medians\n",
                kWidth, kHeight, kStep, rounds, steps);
    std::printf("  (exact: rounds whose last step showed exactly the image blended over the backdrop)\n");
    int bestFloor = 0;
    for (int f = 1; f < kFloors; ++f)
        if (Median(paths[kFirstFloor + f].ms) < Median(paths[kFirstFloor + bestFloor].ms)) bestFloor = f;
    const char* partNames[5] = {"move", "strip", "overlap", "blend", "copy+queue"};
    for (size_t k = 0; k < paths.size(); ++k) {
        std::printf("  %-40s %7.3f ms", paths[k].name, Median(paths[k].ms));
        if (paths[k].checked) std::printf(", exact %d/%d", paths[k].exact, rounds);
        if (k >= kFirstFloor) {
            std::printf(":");
            for (int p = 0; p < 5; ++p) std::printf(" %s %.3f", partNames[p], floorParts[k - kFirstFloor][p] * perFloorStep);
            std::printf(" (means)");
        }
        std::printf("\n");
    }
    std::printf("  best floor (lowest median): %s\n", floorNames[bestFloor]);
    std::printf("  emulated / best floor:                     %6.2f (target at most 1.2); by round:",
                Median(toFloor[bestFloor]));
    for (double ratio : toFloor[bestFloor]) std::printf(" %.2f", ratio);
    std::printf("\n");
    for (int f = 0; f < kFloors; ++f) std::printf("  emulated / %-38s %6.2f\n", floorNames[f], Median(toFloor[f]));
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
        Path& floorPath = paths[kFirstFloor + bestFloor];
        ShowWindow(floorPath.window, SW_SHOWNA);
        orvane_test::PumpMessages(100);
        floorPath.shown();
        for (int i = 0; i < kSettle; ++i) floorPath.step(cursor++);
        timers.Reset();
        const double floorStart = Now();
        for (int i = 0; i < steps * rounds; ++i) floorPath.step(cursor++);
        const double floorMs = (Now() - floorStart) * 1000 / (steps * rounds);
        std::printf("  where the best floor's step goes (timers on; %.3f ms per step):\n", floorMs);
        ShowWindow(floorPath.window, SW_HIDE);
        timers.Print(steps * rounds, floorMs);
    }

    for (Path& path : paths) ShowWindow(path.window, SW_HIDE);
    emulatedWindow.SetHook(nullptr);
    layeredWindow.SetHook(nullptr);
    return 0;
}
