// SPDX-License-Identifier: MIT
// Whole new copies of what lies behind a 1024 x 768 per-pixel-alpha window,
// as a user sees them: an observer thread reads a row of the screen across
// the window about every 1.4 ms while the event runs, and tells for how long
// the window was absent (its picture gone, the bare background shown) and
// when the row showed its final picture. Three events, on the emulated and
// the layered path in turn:
//   raise:  the window raised above another program's window that overlaps
//           it (SetWindowPos HWND_TOP, then the thread's messages as they come);
//   renew:  any other whole new copy, the refresh the renderer's timer brings;
//   first:  a first image on a window that is already shown, the renderer
//           made after the show.
// One round per run: scripts/bench_render.sh runs this program built from
// the tree and from the one before the change in turn, and takes medians.
// On the emulated path the final picture is also compared, every pixel of
// the window, with the image blended over what lies behind by the library's
// formula. Prints one line per event and path:
//   <event> <path> absent <ms> final <ms> wrong <pixels, or -1 when not checked>
// Usage: render_refresh_timing
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench/render/render_bench.h"
#include "orvane/image/layered_image.h"
#include "orvane/render/emulated_renderer.h"
#include "orvane/render/layered_api.h"
#include "orvane/render/layered_renderer.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_bench::Now;

namespace {

constexpr int kLeft = 0, kTop = 100, kWidth = 1024, kHeight = 768;
constexpr int kRow = 450;                                   // the observed row (screen)
const RECT kOther = {600, 300, 900, 600};                   // the overlapping window
constexpr uint32_t kOtherColour = 0x00C04080;
constexpr UINT kTimer = 1;

uint32_t Pattern(int x, int y) { return orvane_test::PatternPixel(x, y, 0); }

// Reads row kRow from kLeft over kWidth pixels into a DIB of its own, over
// and over on a thread of its own, with the time of each look.
class Observer {
public:
    void Start()
    {
        looks_.clear();
        times_.clear();
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    }
    void Stop()
    {
        stop_ = true;
        thread_.join();
    }
    size_t count() const { return times_.size(); }
    double time(size_t i) const { return times_[i]; }
    const uint32_t* look(size_t i) const { return &looks_[i * kWidth]; }
    double meanInterval() const
    {
        return times_.size() > 1 ? (times_.back() - times_.front()) / static_cast<double>(times_.size() - 1) : 0;
    }

private:
    void Run()
    {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP row = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(memory, row);
        looks_.reserve(kWidth * 4000);
        while (!stop_ && times_.size() < 4000) {
            BitBlt(memory, 0, 0, kWidth, 1, screen, kLeft, kRow, SRCCOPY);
            GdiFlush();
            times_.push_back(Now());
            const auto* pixels = static_cast<const uint32_t*>(bits);
            for (int x = 0; x < kWidth; ++x) looks_.push_back(pixels[x] & 0x00FFFFFF);
            Sleep(1);
        }
        SelectObject(memory, previous);
        DeleteObject(row);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<uint32_t> looks_;
    std::vector<double> times_;
};

void PumpFor(double seconds)
{
    const double end = Now() + seconds;
    while (Now() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(1);
    }
}

struct Result {
    double absentMs, finalMs;
    long wrong;
};

// Runs `act` at t0 while the observer looks, then reads the looks:
// `watched[x]` marks the row's pixels where the window shows before and
// after the event, `bare[x]` what the screen shows there without it.
Result Observe(Observer& observer, const std::function<void()>& act, const std::vector<bool>& watched,
               const std::vector<uint32_t>& bare)
{
    observer.Start();
    Sleep(15);
    const double t0 = Now();
    act();
    PumpFor(0.45);
    observer.Stop();

    Result result = {0, 0, -1};
    const size_t n = observer.count();
    if (n < 2) return result;
    const uint32_t* last = observer.look(n - 1);
    double firstAbsent = -1, lastAbsent = -1;
    size_t settled = n - 1;
    for (size_t i = 0; i < n; ++i) {
        if (observer.time(i) < t0) continue;
        const uint32_t* look = observer.look(i);
        int watchedCount = 0, bareCount = 0;
        for (int x = 0; x < kWidth; ++x) {
            if (!watched[x] || bare[x] == last[x]) continue;
            ++watchedCount;
            bareCount += look[x] == bare[x];
        }
        if (watchedCount > 0 && bareCount * 2 > watchedCount) {
            if (firstAbsent < 0) firstAbsent = observer.time(i);
            lastAbsent = observer.time(i);
        }
    }
    for (size_t i = n - 1; i > 0; --i) {
        if (observer.time(i - 1) < t0 || std::memcmp(observer.look(i - 1), last, kWidth * 4) != 0) break;
        settled = i - 1;
    }
    if (firstAbsent >= 0) result.absentMs = (lastAbsent - firstAbsent + observer.meanInterval()) * 1000;
    result.finalMs = (observer.time(settled) - t0) * 1000;
    return result;
}

// Pixels of the window's rectangle that differ from the image blended over
// behind(x, y) by the emulated path's formula.
long WrongPixels(const orvane::LayeredImage& image, const std::function<uint32_t(int, int)>& behind)
{
    const std::vector<uint32_t> screen = orvane_test::ReadScreen(RECT{kLeft, kTop, kLeft + kWidth, kTop + kHeight});
    const orvane_test::ShownOptions options = {true, 0, false, 255};
    long wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, image.scanLines[y] + 4 * x, 4);
            uint32_t expected = behind(kLeft + x, kTop + y);
            if (orvane_test::IsShown(pixel, options)) expected = orvane_test::EmulatedPixel(pixel, expected, options);
            wrong += screen[static_cast<size_t>(y) * kWidth + x] != expected;
        }
    return wrong;
}

void ShowOnTop(HWND window)
{
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The window of one path and its renderer, the messages handed to it.
struct Shown {
    // With `showFirst` the window is shown, and has painted, before the
    // renderer comes, as when an application opens the controller on a
    // window it shows already.
    Shown(bool emulated, orvane::LayeredApi* api, bool showFirst = false)
        : window(RECT{kLeft, kTop, kLeft + kWidth, kTop + kHeight}, WS_POPUP)
    {
        if (showFirst) {
            ShowOnTop(window.hwnd());
            PumpFor(0.3);
        }
        if (emulated)
            renderer.reset(new orvane::EmulatedRenderer(window.hwnd(), kTimer));
        else
            renderer.reset(new orvane::LayeredRenderer(api, window.hwnd(), kTimer));
        renderer->fitToImage = true;
        window.SetHook(orvane_bench::ForwardTo(renderer.get()));
    }
    ~Shown() { window.SetHook(nullptr); }

    orvane_test::TestWindow window;
    std::unique_ptr<orvane::WindowRenderer> renderer;
};

void Print(const char* event, bool emulated, const Result& r)
{
    std::printf("%s %s absent %.2f final %.2f wrong %ld\n", event, emulated ? "emulated" : "layered", r.absentMs,
                r.finalMs, r.wrong);
}

}  // namespace

int main()
{
    orvane_test::WindowThread backdrop;
    backdrop.AddPattern(RECT{0, 0, 1280, 1024}, 0);
    orvane::LayeredApi api;
    if (!api.available) return 4;
    orvane::LayeredImage image;
    orvane_bench::DrawSlab(image, kWidth, kHeight, 0);
    std::fflush(stdout);

    // Where the window shows on the observed row, and the bare screen there.
    std::vector<bool> shows(kWidth), showsBesideOther(kWidth);
    std::vector<uint32_t> bare(kWidth), bareAfterRaise(kWidth);
    for (int x = 0; x < kWidth; ++x) {
        const uint8_t alpha = image.scanLines[kRow - kTop][4 * x + 3];
        shows[x] = alpha != 0;
        const bool underOther = kLeft + x >= kOther.left && kLeft + x < kOther.right;
        showsBesideOther[x] = shows[x] && !underOther;
        bare[x] = Pattern(kLeft + x, kRow);
        bareAfterRaise[x] = underOther ? kOtherColour : bare[x];
    }
    const auto behindAfterRaise = [](int x, int y) {
        return x >= kOther.left && x < kOther.right && y >= kOther.top && y < kOther.bottom ? kOtherColour
                                                                                           : Pattern(x, y);
    };

    Observer observer;
    for (bool emulated : {true, false}) {
        // raise: another program's window comes over ours; ours is raised.
        {
            Shown shown(emulated, &api);
            shown.renderer->SetImage(&image, true, 0, false, 255);
            ShowOnTop(shown.window.hwnd());
            PumpFor(0.4);
            orvane_test::WindowThread other;
            other.AddSolid(kOther, kOtherColour);
            PumpFor(0.2);
            const Result r = Observe(
                observer,
                [&] { SetWindowPos(shown.window.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); },
                showsBesideOther, bareAfterRaise);
            Print("raise", emulated, Result{r.absentMs, r.finalMs, emulated ? WrongPixels(image, behindAfterRaise) : -1});

            // renew: the refresh the renderer's timer brings, nothing over it.
            const Result renew = Observe(
                observer, [&] { SendMessageA(shown.window.hwnd(), WM_TIMER, kTimer, 0); }, showsBesideOther,
                bareAfterRaise);
            Print("renew", emulated,
                  Result{renew.absentMs, renew.finalMs, emulated ? WrongPixels(image, behindAfterRaise) : -1});
        }
        PumpFor(0.2);
        // first: a shown window that the renderer has painted nothing on
        // yet, the renderer made after the window was shown.
        {
            Shown shown(emulated, &api, true);
            const Result r = Observe(
                observer,
                [&] {
                    shown.renderer->SetImage(&image, true, 0, false, 255);
                    UpdateWindow(shown.window.hwnd());
                },
                shows, bare);
            Print("first", emulated, Result{r.absentMs, r.finalMs, emulated ? WrongPixels(image, Pattern) : -1});
        }
        PumpFor(0.2);
    }
    std::printf("observer interval %.2f ms\n", observer.meanInterval() * 1000);
    return 0;
}
