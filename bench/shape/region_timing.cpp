// SPDX-License-Identifier: MIT
// Timing of the whole CreateColorKeyRegion under Wine (scan plus the one
// ExtCreateRegion call) for two images, with the scan alone beside it, and
// the same with the scan as it was before the SIMD engines (scan_before.h):
//  - the demo's picture: 100x100, a black-outlined white square in the
//    top-left quarter and a black-outlined grey square in the bottom-right
//    one on black, white keyed away (two runs in most rows);
//  - a 1024x768 disc on white, white keyed away (one run per row).
// The median of many rounds, all four timings in each; the share of the
// system call is printed.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_timing.h"
#include "orvane/image/layered_image.h"
#include "orvane/shape/image_region.h"
#include "orvane/shape/region_scan.h"
#include "scan_before.h"

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

using orvane::bench::Median;
using orvane::bench::Seconds;

// Drawn as the demo draws it, with GDI into the image's device context.
void DrawDemo(orvane::LayeredImage* image)
{
    image->Create(nullptr, 32, 100, 100);
    std::memset(image->bits, 0, static_cast<size_t>(image->stride) * image->height);
    Rectangle(image->dc, 0, 0, 50, 50);
    HGDIOBJ previous = SelectObject(image->dc, GetStockObject(GRAY_BRUSH));
    Rectangle(image->dc, 50, 50, 100, 100);
    SelectObject(image->dc, previous);
    GdiFlush();
}

void DrawDisc(orvane::LayeredImage* image)
{
    image->Create(nullptr, 32, 1024, 768);
    for (int y = 0; y < 768; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->bits + y * image->stride);
        for (int x = 0; x < 1024; ++x) {
            const int dx = 2 * x + 1 - 1024, dy = 2 * y + 1 - 768;  // doubled, from the centre
            row[x] = dx * dx + dy * dy <= 768 * 768 ? 0x00204080u : 0x00FFFFFFu;
        }
    }
}

// The whole builder as it was: the scan before, then the same system call.
bool CreateColorKeyRegionBefore(HRGN* out, const orvane::PixelView& view, COLORREF key)
{
    orvane::RectArray rects;
    if (!shape_bench::ScanBeforeOnePixelPerStep(&rects, view, orvane::ColorKeyVisibility(key))) return false;
    *out = ExtCreateRegion(nullptr, orvane::RegionBlockSize(rects), reinterpret_cast<const RGNDATA*>(rects.data()));
    return *out != nullptr;
}

void Time(const char* title, const orvane::LayeredImage& image, int rounds)
{
    orvane::PixelView view;
    if (!orvane::MakePixelView(&view, &image)) std::abort();
    std::vector<double> whole, scan, wholeBefore, scanBefore;
    size_t runs = 0;
    for (int round = 0; round < rounds; ++round) {
        HRGN region = nullptr;
        whole.push_back(Seconds([&] {
            if (!orvane::CreateColorKeyRegion(&region, &view, kWhite)) std::abort();
        }));
        DeleteObject(region);
        wholeBefore.push_back(Seconds([&] {
            if (!CreateColorKeyRegionBefore(&region, view, kWhite)) std::abort();
        }));
        DeleteObject(region);
        orvane::RectArray rects;
        scan.push_back(Seconds([&] {
            if (!orvane::ScanRegionRuns(&rects, view, orvane::ColorKeyVisibility(kWhite))) std::abort();
        }));
        runs = rects.count() - orvane::kRegionHeaderElements;
        scanBefore.push_back(Seconds([&] {
            if (!shape_bench::ScanBeforeOnePixelPerStep(&rects, view, orvane::ColorKeyVisibility(kWhite))) {
                std::abort();
            }
        }));
    }
    const double w = Median(whole), s = Median(scan), wb = Median(wholeBefore), sb = Median(scanBefore);
    std::printf("  %-14s %5zu runs  after:  whole %7.3f ms  scan %7.3f ms  scan/whole %5.3f  system call %5.3f\n",
                title, runs, w * 1e3, s * 1e3, s / w, (w - s) / w);
    std::printf("  %-25s before: whole %7.3f ms  scan %7.3f ms  scan/whole %5.3f  after/before whole %5.3f\n", "",
                wb * 1e3, sb * 1e3, sb / wb, w / wb);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 31;
    orvane::LayeredImage demo, disc;
    DrawDemo(&demo);
    DrawDisc(&disc);
    std::printf("CreateColorKeyRegion under Wine, scan engine %s, median of %d rounds\n",
                orvane::ScanEngineName(orvane::FastestScanEngine()), rounds);
    Time("demo 100x100", demo, rounds);
    Time("disc 1024x768", disc, rounds);
    return 0;
}
