// SPDX-License-Identifier: MIT
// An independent check of the raw side of the dirty-rectangle benchmark:
// only UpdateLayeredWindowIndirect with a 32 x 32 dirty rectangle of a
// 1024 x 768 per-pixel-alpha image, on plain layered windows of this
// program, no library and no test kit. Each form differs from the one
// before in one thing that a user's own code might do either way:
//   rgb:        a BI_RGB DIB section, window layered from creation, size given
//   bitfields:  the section BI_BITFIELDS with the 8-8-8 masks
//   no size:    psize null (the window keeps its size)
//   layered later: WS_EX_LAYERED set after creation, as a library does
// and, on one window frame by frame in turn (the least noise), BI_BITFIELDS
// against BI_RGB and no size against the size given.
// Over the whole screen behind them, as in the benchmark, a plain window of
// another thread. Interleaved rounds, medians, ms per frame, each frame
// timed until a screen pixel has been read back (as the benchmark's end of a
// frame).
// Usage: render_raw_dirty_timing [frames per round] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768, kArea = 32;
constexpr int kAreaLeft = 496, kAreaTop = 368;
const RECT kDirty = {kAreaLeft, kAreaTop, kAreaLeft + kArea, kAreaTop + kArea};

double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

void EndFrame(HDC screen)
{
    Pump();
    GetPixel(screen, 200, 200);
}

struct Form {
    Form(const char* name, bool bitfields, bool size, bool layeredLater)
        : name(name), bitfields(bitfields), size(size), layeredLater(layeredLater)
    {
    }
    const char* name;
    bool bitfields, size, layeredLater;
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
    std::vector<double> ms;
};

bool Make(Form& form, int index)
{
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = kWidth;
    info.header.biHeight = -kHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = form.bitfields ? BI_BITFIELDS : BI_RGB;
    info.masks[0] = 0x00FF0000;
    info.masks[1] = 0x0000FF00;
    info.masks[2] = 0x000000FF;
    void* memory = nullptr;
    form.bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &memory, nullptr, 0);
    form.dc = CreateCompatibleDC(nullptr);
    if (!form.bitmap || !form.dc) return false;
    form.previous = SelectObject(form.dc, form.bitmap);
    form.bits = static_cast<uint32_t*>(memory);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t a = (x < 40 || y < 40 || x >= kWidth - 40 || y >= kHeight - 40) ? 80 : 200;
            form.bits[y * kWidth + x] = a << 24 | ((x & 0xFF) * a / 255) << 16 | ((y & 0xFF) * a / 255) << 8;
        }
    const int left = 100 + 8 * index, top = 100 + 8 * index;
    form.window = CreateWindowExA(form.layeredLater ? 0 : WS_EX_LAYERED, "RawDirty", "", WS_POPUP, left, top, kWidth,
                                  kHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!form.window) return false;
    if (form.layeredLater)
        SetWindowLongA(form.window, GWL_EXSTYLE, GetWindowLongA(form.window, GWL_EXSTYLE) | WS_EX_LAYERED);
    SIZE size = {kWidth, kHeight};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return UpdateLayeredWindow(form.window, nullptr, nullptr, &size, form.dc, &origin, 0, &blend, ULW_ALPHA) != FALSE;
}

void Release(Form& form)
{
    if (form.window) DestroyWindow(form.window);
    if (form.dc) {
        SelectObject(form.dc, form.previous);
        DeleteDC(form.dc);
    }
    if (form.bitmap) DeleteObject(form.bitmap);
}

// The screen behind the forms: a grey window of its own thread over the
// whole screen, pumping its messages until the program ends.
DWORD WINAPI Backdrop(void*)
{
    const HWND window =
        CreateWindowExA(0, "RawDirtyBackdrop", "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 40;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (frames <= 0 || rounds <= 0) return 2;

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "RawDirty";
    if (!RegisterClassA(&windowClass)) return 1;
    windowClass.lpszClassName = "RawDirtyBackdrop";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    if (!RegisterClassA(&windowClass)) return 1;
    DWORD backdropThread = 0;
    const HANDLE backdrop = CreateThread(nullptr, 0, Backdrop, nullptr, 0, &backdropThread);
    if (!backdrop) return 1;
    Sleep(200);
    const auto indirect = reinterpret_cast<BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), "UpdateLayeredWindowIndirect")));
    if (!indirect) return 1;
    const HDC screen = GetDC(nullptr);

    std::vector<Form> forms = {
        Form("rgb, layered at creation, size given", false, true, false),
        Form("bitfields", true, true, false),
        Form("rgb, no size", false, false, false),
        Form("bitfields, no size", true, false, false),
        Form("rgb, size given, layered later", false, true, true),
    };
    int status = 0;
    for (size_t i = 0; i < forms.size() && !status; ++i)
        if (!Make(forms[i], static_cast<int>(i))) status = 1;

    const SIZE size = {kWidth, kHeight};
    const POINT origin = {0, 0};
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // `count` frames on `window` from `pixels`' section.
    auto runOn = [&](HWND window, Form& pixels, bool withSize, int count, int* frame) {
        UPDATELAYEREDWINDOWINFO info = {};
        info.cbSize = sizeof info;
        info.psize = withSize ? &size : nullptr;
        info.hdcSrc = pixels.dc;
        info.pptSrc = &origin;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = &kDirty;
        double total = 0;
        for (int i = 0; i < count; ++i) {
            const uint32_t shade = static_cast<uint32_t>((*frame)++ * 37 & 0xFF);
            for (int y = 0; y < kArea; ++y)
                for (int x = 0; x < kArea; ++x)
                    pixels.bits[(kAreaTop + y) * kWidth + kAreaLeft + x] = 0xFF000000u | shade << 16 | (x * 8u) << 8 | y * 8u;
            const double start = Now();
            indirect(window, &info);
            EndFrame(screen);
            total += Now() - start;
        }
        return total * 1000 / count;
    };
    auto run = [&](Form& form, int count, int* frame) { return runOn(form.window, form, form.size, count, frame); };
    // Pairs on the first form's window, frame by frame in turn, so that the
    // machine's load hits both sides alike: the section's format, and the
    // size given or not. Each round's ratio of the two sides' means.
    struct Pair {
        const char* name;
        Form* pixels[2];
        bool withSize[2];
        std::vector<double> ratio;
    };
    Pair pairs[] = {
        {"BI_BITFIELDS / BI_RGB, size given", {&forms[1], &forms[0]}, {true, true}, {}},
        {"no size / size given, BI_RGB", {&forms[0], &forms[0]}, {false, true}, {}},
    };
    auto runPair = [&](Pair& pair, int round) {
        const HWND window = forms[0].window;
        ShowWindow(window, SW_SHOWNA);
        Pump();
        Sleep(60);
        int frame = 0;
        double ms[2] = {0, 0};
        for (int i = 0; i < frames + 2; ++i)
            for (int side = 0; side < 2; ++side) {
                const int which = (i + round) % 2 ? 1 - side : side;
                const double t = runOn(window, *pair.pixels[which], pair.withSize[which], 1, &frame);
                if (i >= 2) ms[which] += t;  // two pairs to settle
            }
        pair.ratio.push_back(ms[0] / ms[1]);
        ShowWindow(window, SW_HIDE);
        Pump();
        Sleep(40);
    };
    for (int round = 0; round < rounds && !status; ++round)
        for (size_t k = 0; k < forms.size(); ++k) {
            // Each round in another order, so no form always follows the same one.
            const size_t n = (k * (round % 2 ? forms.size() - 1 : 1) + static_cast<size_t>(round)) % forms.size();
            Form& form = forms[n];
            ShowWindow(form.window, SW_SHOWNA);
            Pump();
            Sleep(60);
            int frame = 0;
            run(form, 3, &frame);
            form.ms.push_back(run(form, frames, &frame));
            ShowWindow(form.window, SW_HIDE);
            Pump();
            Sleep(40);
            if (k == 0)
                for (Pair& pair : pairs) runPair(pair, round);
        }
    if (!status) {
        std::printf("raw UpdateLayeredWindowIndirect alone, %d x %d, %d x %d dirty, %d rounds of %d frames,"
                    " medians (ms per frame; ratio to the first form)\n",
                    kWidth, kHeight, kArea, kArea, rounds, frames);
        const double first = Median(forms[0].ms);
        for (const Form& form : forms)
            std::printf("  %-40s %7.3f  %5.2f\n", form.name, Median(form.ms), Median(form.ms) / first);
        std::printf("  frame by frame in turn on one window (ratio of the sides; rounds):\n");
        for (const Pair& pair : pairs)
            std::printf("  %-40s %7.2f  (%.2f-%.2f)\n", pair.name, Median(pair.ratio),
                        *std::min_element(pair.ratio.begin(), pair.ratio.end()),
                        *std::max_element(pair.ratio.begin(), pair.ratio.end()));
    }
    for (Form& form : forms) Release(form);
    ReleaseDC(nullptr, screen);
    PostThreadMessageA(backdropThread, WM_QUIT, 0, 0);
    WaitForSingleObject(backdrop, INFINITE);
    CloseHandle(backdrop);
    return status;
}
