// SPDX-License-Identifier: MIT
// A widget's frame: a 1024 x 768 per-pixel-alpha image of which a 32 x 32
// area changes every frame, through orvane.dll's exports, under Wine, every
// path in the same run, in interleaved rounds (medians):
//   emulated: UpdateLayeredImageRect of the area, and SetLayeredImage again;
//   layered:  UpdateLayeredImageRect of the area, and SetLayeredImage again;
//   raw:      UpdateLayeredWindowIndirect with the same dirty rectangle, and
//             UpdateLayeredWindow of the whole image, on a plain layered
//             window fed from this program's own DIB section, no library;
//   floor:    the work itself, the area blended over a copy of what lies
//             behind it and copied through a DC held for the run into a plain
//             window of the same size and shape (the fastest of the ways
//             tried), with the end of a frame; and the same into a small
//             window without region, which shows what the shape costs;
//   end:      the end of a frame alone: the queue emptied and a screen pixel
//             read back (then the X server has drawn everything before it).
// The area's new pixels are written before each frame's clock starts.
// Usage: render_dirty_rect_timing [frames per round] [rounds]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/render/render_bench.h"
#include "orvane/api/orvane.h"
#include "orvane/image/pixel_view.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_bench::EmptyQueue;
using orvane_bench::Median;
using orvane_bench::Now;

namespace {

constexpr int kWidth = 1024, kHeight = 768, kArea = 32;
constexpr int kLeft = 100, kTop = 100;
constexpr int kAreaLeft = 496, kAreaTop = 368;  // inside the opaque middle: the shape stays
constexpr int kDrawn = 8;                       // tiles drawn ahead, shown in turn
const RECT kDirty = {kAreaLeft, kAreaTop, kAreaLeft + kArea, kAreaTop + kArea};
const RECT kPlace = {kLeft, kTop, kLeft + kWidth, kTop + kHeight};

// Premultiplied: alpha falling off towards the edges, transparent corners.
uint32_t ImagePixel(int x, int y)
{
    const int dx = x < kWidth / 2 ? x : kWidth - 1 - x, dy = y < kHeight / 2 ? y : kHeight - 1 - y;
    const int edge = dx < dy ? dx : dy;
    const bool cut = dx < 40 && dy < 40 && (40 - dx) * (40 - dx) + (40 - dy) * (40 - dy) > 1600;
    const uint32_t a = cut ? 0 : static_cast<uint32_t>(edge >= 96 ? 200 : 40 + edge * 150 / 96);
    const uint32_t r = (static_cast<uint32_t>(x) * 255 / kWidth) * a / 255;
    const uint32_t g = (static_cast<uint32_t>(y) * 255 / kHeight) * a / 255;
    return a << 24 | r << 16 | g << 8 | (0x80 * a / 255);
}

// The area at frame k: new colour and alpha, never 0.
uint32_t TilePixel(int x, int y, int k)
{
    const uint32_t a = static_cast<uint32_t>(120 + (x + y + 9 * k) % 128);
    const uint32_t r = static_cast<uint32_t>(x * 8 + 31 * k) & 0xFF, g = static_cast<uint32_t>(y * 8 + 17 * k) & 0xFF;
    return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (0x40 * a / 255);
}

// A 32-bit top-down DIB section in a memory DC of its own.
struct Dib {
    Dib(int width, int height) : width(width), height(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        this->info = info;
        void* memory = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<uint32_t*>(memory);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~Dib()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    orvane::PixelView View(orvane::PixelFormat format) const
    {
        return orvane::PixelView{width, height, 4 * width, reinterpret_cast<uint8_t*>(bits), format};
    }

    int width, height;
    BITMAPINFO info;
    HBITMAP bitmap = nullptr;
    uint32_t* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
};

void WriteTile(uint32_t* const* rows, const std::vector<uint32_t>& tile)
{
    for (int y = 0; y < kArea; ++y)
        std::memcpy(rows[kAreaTop + y] + kAreaLeft, &tile[static_cast<size_t>(y) * kArea], 4 * kArea);
}

struct Path {
    const char* name;
    HWND window;          // shown while the path runs; null: none
    uint32_t* const* rows;  // where the tile is written; null: nowhere
    std::function<void()> show;
    std::vector<double> ms;
};

// One way to do the work itself, for the floor.
struct FloorWay {
    const char* name;
    std::function<void()> copy;
};

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 40;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (frames <= 0 || rounds <= 0) return 2;

    orvane_test::WindowThread backdrop;
    backdrop.AddPattern(RECT{0, 0, 1280, 1024}, 0);
    orvane_test::PumpMessages(100);

    std::vector<std::vector<uint32_t>> tiles(kDrawn, std::vector<uint32_t>(kArea * kArea));
    for (int k = 0; k < kDrawn; ++k)
        for (int y = 0; y < kArea; ++y)
            for (int x = 0; x < kArea; ++x) tiles[k][static_cast<size_t>(y) * kArea + x] = TilePixel(x, y, k);

    // The library's two windows, each with a subclassing controller and an image of its own.

    struct Served {
        orvane_test::TestWindow window{kPlace, WS_POPUP};
        HTALVOWINDOW controller = nullptr;
        HTALVOBITMAP image = nullptr;
        std::vector<uint32_t*> rows;
    } served[2];
    const DWORD pathOf[2] = {TALVO_PATH_EMULATED, TALVO_PATH_LAYERED};
    for (int i = 0; i < 2; ++i) {
        Served& s = served[i];
        s.controller = OpenTalvoWindowEx(s.window.hwnd(), 1, TALVO_OPEN_SUBCLASS);
        s.image = OpenTalvoBitmap(kWidth, kHeight);
        if (!s.controller || !s.image || !SetTalvoWindowPreferredPath(s.controller, pathOf[i])) return 1;
        for (int y = 0; y < kHeight; ++y) {
            s.rows.push_back(static_cast<uint32_t*>(GetLayeredImageScanLine(s.image, y)));
            for (int x = 0; x < kWidth; ++x) s.rows[y][x] = ImagePixel(x, y);
        }
        ShowWindow(s.window.hwnd(), SW_SHOWNA);
        orvane_test::PumpMessages(100);
        if (!SetLayeredImage(s.controller, s.image, TRUE, 0, FALSE, 255)) return 1;
        if (GetTalvoWindowPath(s.controller) != pathOf[i]) {
            std::printf("the %s path does not serve here\n", i == 0 ? "emulated" : "layered");
            return 1;
        }
        orvane_test::PumpMessages(100);
        ShowWindow(s.window.hwnd(), SW_HIDE);
    }

    // The peer: a plain layered window fed from a DIB section.
    orvane_test::TestWindow rawWindow(kPlace, WS_POPUP, WS_EX_LAYERED);
    Dib raw(kWidth, kHeight);
    std::vector<uint32_t*> rawRows;
    for (int y = 0; y < kHeight; ++y) {
        rawRows.push_back(raw.bits + static_cast<size_t>(y) * kWidth);
        for (int x = 0; x < kWidth; ++x) rawRows[y][x] = ImagePixel(x, y);
    }
    const SIZE size = {kWidth, kHeight};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    SIZE wholeSize = size;
    UpdateLayeredWindow(rawWindow.hwnd(), nullptr, nullptr, &wholeSize, raw.dc, &origin, 0, &blend, ULW_ALPHA);
    const auto indirect = reinterpret_cast<BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), "UpdateLayeredWindowIndirect")));
    if (!indirect) return 1;
    UPDATELAYEREDWINDOWINFO info = {};
    info.cbSize = sizeof info;
    info.psize = &size;
    info.hdcSrc = raw.dc;
    info.pptSrc = &origin;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &kDirty;
    ShowWindow(rawWindow.hwnd(), SW_HIDE);

    // The floor: the work itself, the area blended over what lies behind it
    // (read from the screen once) and copied through a DC held for the run,
    // into a plain window of the library's window's size and shape (the
    // same region, built here from the image) where the area would be, and,
    // for comparison, into a window of the area's size without a region.
    orvane_test::TestWindow shapedWindow(kPlace, WS_POPUP);
    {
        std::vector<RECT> runs;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth;) {
                if (!(ImagePixel(x, y) >> 24)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < kWidth && (ImagePixel(end, y) >> 24)) ++end;
                runs.push_back(RECT{x, y, end, y + 1});
                x = end;
            }
        std::vector<uint8_t> block(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
        auto* data = reinterpret_cast<RGNDATA*>(block.data());
        data->rdh.dwSize = sizeof(RGNDATAHEADER);
        data->rdh.iType = RDH_RECTANGLES;
        data->rdh.nCount = static_cast<DWORD>(runs.size());
        data->rdh.rcBound = RECT{0, 0, kWidth, kHeight};
        std::memcpy(data->Buffer, runs.data(), runs.size() * sizeof(RECT));
        HRGN shape = ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), data);
        if (!shape || !SetWindowRgn(shapedWindow.hwnd(), shape, FALSE)) return 1;
    }
    orvane_test::TestWindow smallWindow(RECT{kLeft + kAreaLeft, kTop + kAreaTop, kLeft + kAreaLeft + kArea,
                                             kTop + kAreaTop + kArea},
                                        WS_POPUP);
    Dib floorImage(kArea, kArea), floorBehind(kArea, kArea), floorPicture(kArea, kArea);
    {
        HDC screen = GetDC(nullptr);
        BitBlt(floorBehind.dc, 0, 0, kArea, kArea, screen, kLeft + kAreaLeft, kTop + kAreaTop, SRCCOPY);
        ReleaseDC(nullptr, screen);
    }
    const HDC shapedDc = GetDC(shapedWindow.hwnd());
    const HDC smallDc = GetDC(smallWindow.hwnd());
    const orvane::PixelView source = floorImage.View(orvane::Argb32Premultiplied);
    const orvane::PixelView behind = floorBehind.View(orvane::Rgb32);
    const orvane::PixelView picture = floorPicture.View(orvane::Rgb32);
    const orvane::PixelPoint zero = {0, 0};
    auto blendArea = [&] {
        GdiFlush();
        picture.Blend(source, zero, behind, zero, 255);
    };
    const FloorWay ways[] = {
        {"BitBlt from a DIB section",
         [&] {
             blendArea();
             BitBlt(shapedDc, kAreaLeft, kAreaTop, kArea, kArea, floorPicture.dc, 0, 0, SRCCOPY);
         }},
        {"SetDIBitsToDevice",
         [&] {
             blendArea();
             SetDIBitsToDevice(shapedDc, kAreaLeft, kAreaTop, kArea, kArea, 0, 0, 0, kArea, floorPicture.bits,
                               &floorPicture.info, DIB_RGB_COLORS);
         }},
    };
    constexpr int kWays = sizeof ways / sizeof ways[0];
    ShowWindow(shapedWindow.hwnd(), SW_HIDE);
    ShowWindow(smallWindow.hwnd(), SW_HIDE);

    // The tile goes to the floor's own image, whose origin is the area's.
    auto writeFloorTile = [&](const std::vector<uint32_t>& tile) {
        std::memcpy(floorImage.bits, tile.data(), 4 * kArea * kArea);
    };

    Served& e = served[0];
    Served& l = served[1];
    std::vector<Path> paths = {
        {"emulated UpdateLayeredImageRect", e.window.hwnd(), e.rows.data(),
         [&] {
             UpdateLayeredImageRect(e.controller, &kDirty);
             EmptyQueue();
         },
         {}},
        {"emulated SetLayeredImage", e.window.hwnd(), e.rows.data(),
         [&] {
             SetLayeredImage(e.controller, e.image, TRUE, 0, FALSE, 255);
             UpdateWindow(e.window.hwnd());
             EmptyQueue();
         },
         {}},
        {"layered UpdateLayeredImageRect", l.window.hwnd(), l.rows.data(),
         [&] {
             UpdateLayeredImageRect(l.controller, &kDirty);
             EmptyQueue();
         },
         {}},
        {"layered SetLayeredImage", l.window.hwnd(), l.rows.data(),
         [&] {
             SetLayeredImage(l.controller, l.image, TRUE, 0, FALSE, 255);
             EmptyQueue();
         },
         {}},
        {"raw UpdateLayeredWindowIndirect, dirty", rawWindow.hwnd(), rawRows.data(),
         [&] {
             indirect(rawWindow.hwnd(), &info);
             EmptyQueue();
         },
         {}},
        {"raw UpdateLayeredWindow, whole", rawWindow.hwnd(), rawRows.data(),
         [&] {
             SIZE s = size;
             UpdateLayeredWindow(rawWindow.hwnd(), nullptr, nullptr, &s, raw.dc, &origin, 0, &blend, ULW_ALPHA);
             EmptyQueue();
         },
         {}},
        {"end of a frame alone", nullptr, nullptr, [&] { EmptyQueue(); }, {}},
    };
    // The floor ways, each a path of its own; the fastest per round counts.
    std::vector<Path> floors;
    for (const FloorWay& way : ways)
        floors.push_back(Path{way.name, shapedWindow.hwnd(), nullptr,
                              [&way] {
                                  way.copy();
                                  EmptyQueue();
                              },
                              {}});
    // Not a floor of this traffic (no region, a small window): what the
    // shape costs the system.
    Path unshaped = {"the same into a small window without region", smallWindow.hwnd(), nullptr,
                     [&] {
                         blendArea();
                         BitBlt(smallDc, 0, 0, kArea, kArea, floorPicture.dc, 0, 0, SRCCOPY);
                         EmptyQueue();
                     },
                     {}};

    auto run = [&](Path& path, int count, int* frame) {
        double total = 0;
        for (int i = 0; i < count; ++i) {
            const std::vector<uint32_t>& tile = tiles[(*frame)++ % kDrawn];
            if (path.rows) WriteTile(path.rows, tile);
            else if (path.window) writeFloorTile(tile);
            const double start = Now();
            path.show();
            total += Now() - start;
        }
        return total * 1000 / count;
    };
    auto runShown = [&](Path& path) {
        if (path.window) ShowWindow(path.window, SW_SHOWNA);
        orvane_test::PumpMessages(60);
        int frame = 0;
        run(path, 3, &frame);  // settle, unmeasured
        path.ms.push_back(run(path, frames, &frame));
        if (path.window) ShowWindow(path.window, SW_HIDE);
        orvane_test::PumpMessages(40);
    };

    std::vector<double> emulatedToFloor, layeredToRaw, floorMs;
    std::vector<int> wins(kWays, 0);
    for (int round = 0; round < rounds; ++round) {
        const size_t all = paths.size() + floors.size() + 1;
        for (size_t k = 0; k < all; ++k) {
            const size_t n = (k + static_cast<size_t>(round)) % all;
            runShown(n < paths.size() ? paths[n] : n < all - 1 ? floors[n - paths.size()] : unshaped);
        }
        int best = 0;
        for (int w = 1; w < kWays; ++w)
            if (floors[w].ms.back() < floors[best].ms.back()) best = w;
        ++wins[best];
        floorMs.push_back(floors[best].ms.back());
        emulatedToFloor.push_back(paths[0].ms.back() / floors[best].ms.back());
        layeredToRaw.push_back(paths[2].ms.back() / paths[4].ms.back());
    }
    ReleaseDC(shapedWindow.hwnd(), shapedDc);
    ReleaseDC(smallWindow.hwnd(), smallDc);

    std::printf("dirty rectangle: %d x %d per-pixel alpha, a %d x %d area new every frame, %d interleaved rounds of"
                " %d frames, medians (ms per frame)\n",
                kWidth, kHeight, kArea, kArea, rounds, frames);
    for (const Path& path : paths) std::printf("  %-44s %7.3f\n", path.name, Median(path.ms));
    for (const Path& path : floors) std::printf("  floor: %-37s %7.3f\n", path.name, Median(path.ms));
    std::printf("  %-44s %7.3f\n", unshaped.name, Median(unshaped.ms));
    const double end = Median(paths[6].ms), floor = Median(floorMs);
    std::printf("  the work itself (floor less the end of a frame) %7.3f\n", floor - end);
    int winner = 0;
    for (int w = 1; w < kWays; ++w)
        if (wins[w] > wins[winner]) winner = w;
    std::printf("  floor: fastest in %d of %d rounds: %s\n", wins[winner], rounds, ways[winner].name);
    std::printf("  emulated rect / (work + end of frame): %6.2f (target at most 2.0)\n", Median(emulatedToFloor));
    std::printf("  layered rect / raw indirect:            %6.2f (target at most 1.1)\n", Median(layeredToRaw));

    for (Served& s : served) {
        CloseTalvoWindow(&s.controller);
        CloseTalvoBitmap(&s.image);
    }
    return 0;
}
