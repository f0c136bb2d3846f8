// SPDX-License-Identifier: MIT
#include "orvane/render/layered_translucency.h"

#include <cstdint>
#include <cstdlib>

#include "orvane/image/bound_entry.h"
#include "orvane/image/gdi_holders.h"

namespace orvane {

namespace {

// The probe pixel: premultiplied (0x40, 0x00, 0x80) at alpha 0x80. Over white,
// composed, it shows about (0xBF, 0x7F, 0xFF); shown opaque it keeps its own
// colour. Neither is likely to be on the screen by chance.
constexpr uint32_t kProbePixel = 0x80400080u;
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr COLORREF kOpaqueShows = RGB(0x40, 0x00, 0x80);
constexpr COLORREF kComposedShows = RGB(0xBF, 0x7F, 0xFF);
constexpr COLORREF kWhiteShows = RGB(0xFF, 0xFF, 0xFF);
// Per channel; wide enough for a 15- or 16-bit screen.
constexpr int kTolerance = 24;
// How long the screen may take to show each window (a compositing manager
// draws at its own pace).
constexpr DWORD kWaitMs = 500;
// The probe windows' width and height.
constexpr int kSize = 4;

bool Near(COLORREF shown, COLORREF expected)
{
    if (shown == CLR_INVALID) return false;
    return std::abs(int{GetRValue(shown)} - int{GetRValue(expected)}) <= kTolerance &&
           std::abs(int{GetGValue(shown)} - int{GetGValue(expected)}) <= kTolerance &&
           std::abs(int{GetBValue(shown)} - int{GetBValue(expected)}) <= kTolerance;
}

// A small layered popup that never activates, takes no input and sits above
// every window; destroyed with its holder.
class ProbeWindow {
public:
    ProbeWindow(const LayeredApi& api, POINT at, uint32_t pixel) : api_(api), at_(at)
    {
        window_ = CreateWindowExA(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE |
                                      WS_EX_TRANSPARENT,
                                  "STATIC", "", WS_POPUP, at.x, at.y, kSize, kSize, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        shown_ = window_ && Show(pixel);
    }
    ~ProbeWindow()
    {
        if (window_) DestroyWindow(window_);
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    bool shown() const { return shown_; }

private:
    bool Show(uint32_t pixel)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = kSize;
        info.bmiHeader.biHeight = -kSize;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Shown first: Wine gives a hidden layered window no picture.
        if (!SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW))
            return false;
        void* bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) return false;
        for (int i = 0; i < kSize * kSize; ++i) static_cast<uint32_t*>(bits)[i] = pixel;
        bool updated = false;
        {
            ScopedMemoryDC dc(nullptr);
            const HGDIOBJ old = dc.get() ? SelectObject(dc.get(), bitmap) : nullptr;
            if (old) {
                POINT destination = at_;
                POINT source = {0, 0};
                SIZE size = {kSize, kSize};
                BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                updated = api_.updateLayeredWindow(window_, nullptr, &destination, &size, dc.get(), &source, 0,
                                                   &blend, ULW_ALPHA) != FALSE;
                SelectObject(dc.get(), old);
            }
        }
        DeleteObject(bitmap);
        return updated;
    }

    const LayeredApi& api_;
    POINT at_;
    HWND window_ = nullptr;
    bool shown_ = false;
};

// What the screen shows at `at` once it shows one of the two colours, or
// CLR_INVALID when it shows neither within the wait.
COLORREF WaitForEither(POINT at, COLORREF first, COLORREF second)
{
    ScopedWindowDC screen(nullptr);
    if (!screen.get()) return CLR_INVALID;
    const DWORD start = GetTickCount();
    for (;;) {
        const COLORREF shown = GetPixel(screen.get(), at.x, at.y);
        if (Near(shown, first)) return first;
        if (Near(shown, second)) return second;
        if (GetTickCount() - start > kWaitMs) return CLR_INVALID;
        Sleep(1);
    }
}

bool ProbeScreen(const LayeredApi& api)
{
    const POINT at = {GetSystemMetrics(SM_CXSCREEN) - kSize, GetSystemMetrics(SM_CYSCREEN) - kSize};
    const POINT read = {at.x + 1, at.y + 1};
    ProbeWindow white(api, at, kWhitePixel);
    if (!white.shown() || WaitForEither(read, kWhiteShows, kWhiteShows) == CLR_INVALID) return true;
    ProbeWindow probe(api, at, kProbePixel);
    if (!probe.shown()) return true;
    return WaitForEither(read, kOpaqueShows, kComposedShows) != kOpaqueShows;
}

}  // namespace

bool RunsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && Bind<const char*(CDECL*)()>(ntdll, "wine_get_version") != nullptr;
}

bool LayeredAlphaShowsTranslucent(const LayeredApi& api)
{
    if (!RunsUnderWine()) return true;
    // Computed once, like a processor check: a compositing manager that
    // starts or stops later in the process's life is not seen.
    static const bool translucent = ProbeScreen(api);
    return translucent;
}

}  // namespace orvane
