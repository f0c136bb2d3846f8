// Dragging a 1024 x 768 per-pixel-alpha window by steps of 4 pixels, under
// Wine, on both paths in the same run:
//   emulated: MoveWindow (the capture of the uncovered strip happens inside),
//             then UpdateWindow (the composition and the copy to the window);
//   layered:  MoveWindow, then UpdateLayeredWindow of the same image through
//             the layered renderer.
// Each step ends with the thread's queue emptied, which is when Wine hands
// the window's pixels to the X server. Prints the time per step of both, their
// ratio and the screen pixels the emulated path read per step.
// Usage: render_drag_timing [steps]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orvane/image/layered_image.h"
#include "orvane/render/emulated_renderer.h"
#include "orvane/render/layered_api.h"
#include "orvane/render/layered_renderer.h"
#include "tests/support/emulated_screen.h"
#include "tests/support/emulated_window.h"
#include "tests/support/import_patch.h"
#include "tests/support/win_test_support.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kStep = 4;
constexpr int kTravel = 256;  // the screen is 1280 wide: back and forth

// Screen pixels copied by BitBlt from a device context that is not a memory
// DC (the capture's desktop DC), counted through this program's import.
struct ScreenReads {
    orvane_test::ImportPatch* patch = nullptr;
    long long pixels = 0;
};
ScreenReads reads;  // the counting import has no other place to write

BOOL WINAPI CountingBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    if (source && GetObjectType(source) == OBJ_DC) reads.pixels += static_cast<long long>(width) * height;
    using BitBltProc = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, DWORD);
    return reinterpret_cast<BitBltProc>(reads.patch->original())(target, x, y, width, height, source, sx, sy, rop);
}

// Premultiplied: a rounded slab whose alpha falls off towards the edges,
// fully transparent outside, so the window has a real shape.
void DrawImage(orvane::LayeredImage& image)
{
    image.Create(nullptr, 32, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLines[y]);
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x < kWidth / 2 ? x : kWidth - 1 - x, dy = y < kHeight / 2 ? y : kHeight - 1 - y;
            const int edge = dx < dy ? dx : dy;
            const bool corner = dx < 40 && dy < 40 && (40 - dx) * (40 - dx) + (40 - dy) * (40 - dy) > 1600;
            const uint32_t a = corner ? 0 : static_cast<uint32_t>(edge >= 96 ? 230 : 40 + edge * 2);
            const uint32_t r = (x * 255 / kWidth) * a / 255, g = (y * 255 / kHeight) * a / 255, b = 0x80 * a / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

bool ForwardToRenderer(void* context, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* renderer = static_cast<orvane::WindowRenderer*>(context);
    return renderer->HandleMessage(result, message, wParam, lParam);
}

void EmptyQueue()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// x of step i, back and forth over kTravel.
int StepX(int i)
{
    const int phase = (i * kStep) % (2 * kTravel);
    return phase < kTravel ? phase : 2 * kTravel - phase;
}

// Milliseconds per step of `steps` drag steps; `afterMove` completes a step.
template <typename AfterMove>
double Drag(HWND window, int steps, AfterMove afterMove)
{
    for (int i = 0; i < 8; ++i) {  // settle, unmeasured
        MoveWindow(window, StepX(i), 100, kWidth, kHeight, TRUE);
        afterMove();
        EmptyQueue();
    }
    reads.pixels = 0;
    const double start = Now();
    for (int i = 8; i < 8 + steps; ++i) {
        MoveWindow(window, StepX(i), 100, kWidth, kHeight, TRUE);
        afterMove();
        EmptyQueue();
    }
    return (Now() - start) * 1000 / steps;
}

}  // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 300;
    if (steps <= 0) return 2;

    orvane_test::BackdropThread backdrop;  // what lies behind: another thread's window
    backdrop.AddPattern(RECT{0, 0, 1280, 1024}, 0);
    orvane::LayeredImage image;
    DrawImage(image);

    double emulatedMs, layeredMs;
    long long pixelsRead;
    {
        orvane_test::HookedWindow window(RECT{0, 100, kWidth, 100 + kHeight});
        orvane::EmulatedRenderer renderer(window.hwnd(), 1);
        renderer.fitToImage = true;
        window.SetHook(&ForwardToRenderer, &renderer);
        renderer.SetImage(&image, true, 0, false, 255);
        window.Show();
        orvane_test::PumpMessages(200);
        orvane_test::ImportPatch patch(GetModuleHandleA(nullptr), "GDI32.dll", "BitBlt",
                                       reinterpret_cast<void*>(&CountingBitBlt));
        reads.patch = &patch;
        if (!patch.applied()) return 3;
        emulatedMs = Drag(window.hwnd(), steps, [&] { UpdateWindow(window.hwnd()); });
        pixelsRead = reads.pixels;
        window.SetHook(nullptr, nullptr);
    }
    {
        orvane_test::HookedWindow window(RECT{0, 100, kWidth, 100 + kHeight});
        orvane::LayeredApi api;
        if (!api.available) return 4;
        orvane::LayeredRenderer renderer(&api, window.hwnd(), 1);
        renderer.fitToImage = true;
        window.SetHook(&ForwardToRenderer, &renderer);
        renderer.SetImage(&image, true, 0, false, 255);
        window.Show();
        orvane_test::PumpMessages(200);
        layeredMs = Drag(window.hwnd(), steps, [&] { renderer.SetImage(&image, true, 0, false, 255); });
        window.SetHook(nullptr, nullptr);
    }

    std::printf("%d x %d per-pixel alpha, %d steps of %d pixels\n", kWidth, kHeight, steps, kStep);
    std::printf("emulated (move, capture, paint):      %7.3f ms per step, %lld screen pixels read per step"
                " (a %d x %d strip is %d)\n",
                emulatedMs, pixelsRead / steps, kStep, kHeight, kStep * kHeight);
    std::printf("layered  (move, UpdateLayeredWindow): %7.3f ms per step\n", layeredMs);
    std::printf("emulated / layered: %.2f\n", emulatedMs / layeredMs);
    return 0;
}
