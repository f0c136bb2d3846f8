// SPDX-License-Identifier: MIT
// A widget's frame: a 1024 x 768 per-pixel-alpha image of which a 32 x 32
// area changes every frame, through orvane.dll's exports, under Wine, every
// path in the same run, in interleaved rounds (medians):
//   emulated: UpdateLayeredImageRect of the area, and SetLayeredImage again;
//   layered:  UpdateLayeredImageRect of the area, and SetLayeredImage again;
//   raw:      UpdateLayeredWindowIndirect with the same dirty rectangle, and
//             UpdateLayeredWindow of the whole image, on plain layered
//             windows fed from this program's own DIB sections, no library,
//             in four forms (BI_RGB or BI_BITFIELDS, the size given or not;
//             the one with the lowest median is the peer); and the same call
//             on the library's own window and image, frame by frame in turn
//             with the library's call (the pair), which the machine's load
//             hits alike: the ratio with the least noise;
//   floor:    the work itself, the area blended over a copy of what lies
//             behind it and copied through a DC held for the run into a plain
//             window of the same size and shape (the fastest of the ways
//             tried), with the end of a frame; and the same into a small
//             window without region, which shows what the shape costs;
//   end:      the end of a frame alone: the queue emptied and a screen pixel
//             read back (then the X server has drawn everything before it).
// The area's new pixels are written before each frame's clock starts. Every
// path once a round, the order turned and reversed every other round.
// Usage: render_dirty_rect_timing [frames per round] [rounds]
#include <windows.h>

#include <algorithm>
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

// A 32-bit top-down DIB section in a memory DC of its own, BI_RGB or
// BI_BITFIELDS with the 8-8-8 masks (the two forms a user's code writes).
struct Dib {
    Dib(int width, int height, bool bitfields = false) : width(width), height(height)
    {
        format.header.biSize = sizeof format.header;
        format.header.biWidth = width;
        format.header.biHeight = -height;
        format.header.biPlanes = 1;
        format.header.biBitCount = 32;
        format.header.biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
        format.masks[0] = 0x00FF0000;
        format.masks[1] = 0x0000FF00;
        format.masks[2] = 0x000000FF;
        void* memory = nullptr;
        bitmap = CreateDIBSection(nullptr, info(), DIB_RGB_COLORS, &memory, nullptr, 0);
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

    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(&format); }
    orvane::PixelView View(orvane::PixelFormat pixelFormat) const
    {
        return orvane::PixelView{width, height, 4 * width, reinterpret_cast<uint8_t*>(bits), pixelFormat};
    }

    int width, height;
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } format = {};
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

    // The peer: a user's own code, a plain layered window fed from a DIB
    // section of its own through UpdateLayeredWindowIndirect with the same
    // dirty rectangle, in each form such code might take (the section's
    // format, the size given or not); the one with the lowest median is the
    // peer (below).
    const auto indirect = reinterpret_cast<BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), "UpdateLayeredWindowIndirect")));
    if (!indirect) return 1;
    const SIZE size = {kWidth, kHeight};
    const POINT origin = {0, 0};
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    struct RawForm {
        RawForm(const char* name, bool bitfields, bool withSize)
            : name(name), window(kPlace, WS_POPUP, WS_EX_LAYERED), dib(kWidth, kHeight, bitfields), withSize(withSize)
        {
        }
        const char* name;
        orvane_test::TestWindow window;
        Dib dib;
        bool withSize;
        std::vector<uint32_t*> rows;
        UPDATELAYEREDWINDOWINFO info = {};
    };
    RawForm rawForms[] = {
        RawForm("BI_RGB, size given", false, true),
        RawForm("BI_BITFIELDS, size given", true, true),
        RawForm("BI_RGB, no size", false, false),
        RawForm("BI_BITFIELDS, no size", true, false),
    };
    constexpr int kRawForms = sizeof rawForms / sizeof rawForms[0];
    for (RawForm& form : rawForms) {
        if (!form.dib.bits) return 1;
        for (int y = 0; y < kHeight; ++y) {
            form.rows.push_back(form.dib.bits + static_cast<size_t>(y) * kWidth);
            for (int x = 0; x < kWidth; ++x) form.rows[y][x] = ImagePixel(x, y);
        }
        SIZE wholeSize = size;
        POINT from = origin;
        BLENDFUNCTION function = blend;
        UpdateLayeredWindow(form.window.hwnd(), nullptr, nullptr, &wholeSize, form.dib.dc, &from, 0, &function,
                            ULW_ALPHA);
        form.info.cbSize = sizeof form.info;
        form.info.psize = form.withSize ? &size : nullptr;
        form.info.hdcSrc = form.dib.dc;
        form.info.pptSrc = &origin;
        form.info.pblend = &blend;
        form.info.dwFlags = ULW_ALPHA;
        form.info.prcDirty = &kDirty;
        ShowWindow(form.window.hwnd(), SW_HIDE);
    }
    RawForm& raw = rawForms[0];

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
                               floorPicture.info(), DIB_RGB_COLORS);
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
        {"raw UpdateLayeredWindow, whole", raw.window.hwnd(), raw.rows.data(),
         [&] {
             SIZE wholeSize = size;
             POINT from = origin;
             BLENDFUNCTION function = blend;
             UpdateLayeredWindow(raw.window.hwnd(), nullptr, nullptr, &wholeSize, raw.dib.dc, &from, 0, &function,
                                 ULW_ALPHA);
             EmptyQueue();
         },
         {}},
        {"end of a frame alone", nullptr, nullptr, [&] { EmptyQueue(); }, {}},
    };
    // The raw call on the library's own layered window and image, through
    // the image's own DC: the same window, pixels and call, without the
    // library. Run frame by frame in turn with the library's call (a pair),
    // so that the machine's load, which moves the other figures by 10-20%
    // from round to round, hits both alike.
    UPDATELAYEREDWINDOWINFO sameWindow = raw.info;
    sameWindow.hdcSrc = GetLayeredImageDeviceContextHandle(l.image);
    sameWindow.psize = &size;  // as the library gives it, fitting the window to the image
    if (!sameWindow.hdcSrc) return 1;
    Path pairLibrary = {"pair: layered UpdateLayeredImageRect", l.window.hwnd(), l.rows.data(),
                        [&] {
                            UpdateLayeredImageRect(l.controller, &kDirty);
                            EmptyQueue();
                        },
                        {}};
    Path pairRaw = {"pair: raw indirect, the same window and DC", l.window.hwnd(), l.rows.data(),
                    [&] {
                        indirect(l.window.hwnd(), &sameWindow);
                        EmptyQueue();
                    },
                    {}};
    std::vector<Path> raws;
    for (RawForm& form : rawForms)
        raws.push_back(Path{form.name, form.window.hwnd(), form.rows.data(),
                            [&form, indirect] {
                                indirect(form.window.hwnd(), &form.info);
                                EmptyQueue();
                            },
                            {}});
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
    // The pair: the two calls frame by frame in turn, which of them goes
    // first changing from one pair of frames to the next.
    auto runPair = [&](int round) {
        ShowWindow(l.window.hwnd(), SW_SHOWNA);
        orvane_test::PumpMessages(60);
        int frame = 0;
        run(pairLibrary, 2, &frame);
        run(pairRaw, 2, &frame);
        double library = 0, rawCall = 0;
        for (int i = 0; i < frames; ++i) {
            const bool libraryFirst = (i + round) % 2 == 0;
            const double first = run(libraryFirst ? pairLibrary : pairRaw, 1, &frame);
            const double second = run(libraryFirst ? pairRaw : pairLibrary, 1, &frame);
            library += libraryFirst ? first : second;
            rawCall += libraryFirst ? second : first;
        }
        pairLibrary.ms.push_back(library / frames);
        pairRaw.ms.push_back(rawCall / frames);
        ShowWindow(l.window.hwnd(), SW_HIDE);
        orvane_test::PumpMessages(40);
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

    // Every path once a round, the order turned by one and reversed every
    // other round, so that no path always follows the same one (a path's
    // figure can depend on what the X server was left doing before it).
    std::vector<Path*> order;
    for (Path& path : paths) order.push_back(&path);
    for (Path& path : raws) order.push_back(&path);
    for (Path& path : floors) order.push_back(&path);
    order.push_back(&unshaped);
    order.push_back(&pairLibrary);  // the pair, both its paths
    std::vector<double> emulatedToFloor, floorMs;
    std::vector<int> wins(kWays, 0);
    for (int round = 0; round < rounds; ++round) {
        const size_t all = order.size();
        for (size_t k = 0; k < all; ++k) {
            const size_t turned = (k + static_cast<size_t>(round)) % all;
            Path* path = order[round % 2 ? all - 1 - turned : turned];
            if (path == &pairLibrary) runPair(round);
            else runShown(*path);
        }
        int best = 0;
        for (int w = 1; w < kWays; ++w)
            if (floors[w].ms.back() < floors[best].ms.back()) best = w;
        ++wins[best];
        floorMs.push_back(floors[best].ms.back());
        emulatedToFloor.push_back(paths[0].ms.back() / floors[best].ms.back());
    }
    // The raw forms do the same work and differ from round to round by the
    // machine's noise: the fastest of them per round would put the noise's
    // low end under the library's one figure. The form with the lowest
    // median is the peer, round by round.
    int rawPeer = 0;
    for (int f = 1; f < kRawForms; ++f)
        if (Median(raws[f].ms) < Median(raws[rawPeer].ms)) rawPeer = f;
    std::vector<double> layeredToRaw, pairRatio;
    for (int round = 0; round < rounds; ++round) {
        layeredToRaw.push_back(paths[2].ms[round] / raws[rawPeer].ms[round]);
        pairRatio.push_back(pairLibrary.ms[round] / pairRaw.ms[round]);
    }
    ReleaseDC(shapedWindow.hwnd(), shapedDc);
    ReleaseDC(smallWindow.hwnd(), smallDc);

    std::printf("dirty rectangle: %d x %d per-pixel alpha, a %d x %d area new every frame, %d interleaved rounds of"
                " %d frames, medians (ms per frame)\n",
                kWidth, kHeight, kArea, kArea, rounds, frames);
    for (const Path& path : paths) std::printf("  %-44s %7.3f\n", path.name, Median(path.ms));
    for (const Path& path : raws) std::printf("  raw indirect, dirty: %-23s %7.3f\n", path.name, Median(path.ms));
    for (const Path* path : {&pairLibrary, &pairRaw}) std::printf("  %-44s %7.3f\n", path->name, Median(path->ms));
    for (const Path& path : floors) std::printf("  floor: %-37s %7.3f\n", path.name, Median(path.ms));
    std::printf("  %-44s %7.3f\n", unshaped.name, Median(unshaped.ms));
    const double end = Median(paths[5].ms), floor = Median(floorMs);
    std::printf("  the work itself (floor less the end of a frame) %7.3f\n", floor - end);
    int winner = 0;
    for (int w = 1; w < kWays; ++w)
        if (wins[w] > wins[winner]) winner = w;
    std::printf("  floor: fastest in %d of %d rounds: %s\n", wins[winner], rounds, ways[winner].name);
    std::printf("  raw indirect: fastest form (lowest median): %s\n", rawForms[rawPeer].name);
    std::printf("  emulated rect / (work + end of frame): %6.2f (target at most 2.0)\n", Median(emulatedToFloor));
    // The target is read on the pair; the windows of their own run in
    // stretches of time of their own, whose load differs.
    std::printf("  layered rect / raw indirect, the pair:   %6.2f (target at most 1.1; rounds %.2f-%.2f)\n",
                Median(pairRatio), *std::min_element(pairRatio.begin(), pairRatio.end()),
                *std::max_element(pairRatio.begin(), pairRatio.end()));
    std::printf("  layered rect / raw indirect, that form: %6.2f (a window of its own, a stretch of its own;"
                " rounds %.2f-%.2f)\n",
                Median(layeredToRaw), *std::min_element(layeredToRaw.begin(), layeredToRaw.end()),
                *std::max_element(layeredToRaw.begin(), layeredToRaw.end()));

    for (Served& s : served) {
        CloseTalvoWindow(&s.controller);
        CloseTalvoBitmap(&s.image);
    }
    return 0;
}
