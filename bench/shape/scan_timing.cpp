// Timing of the region run scan alone on 1920x1080 32-bit images: one run
// per row, two runs per row, and alternating pixels (the worst case, one
// run per visible pixel). Throughput in bytes of pixels scanned per second
// and its ratio to a memchr pass over the same bytes, the ceiling of a pass
// that only reads: the faster of the C library's memchr (vectorised on the
// host, byte by byte in the i686 runtime) and an SSE2 search of our own,
// each looking for a byte the image does not hold. Runs on the host and
// under Wine.
// The median of many rounds, cases interleaved so that a slow spell of the
// machine hits every case alike.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <emmintrin.h>

#include "bench/bench_timing.h"
#include "orvane/shape/region_scan.h"

// The i686 build assumes no SSE2; the ceiling loop alone is compiled for it.
#if defined(__i386__)
#define SHAPE_BENCH_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define SHAPE_BENCH_SSE2 __attribute__((target("sse2")))
#endif

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;

enum Shape { OneRun, TwoRuns, Alternating, kShapes };
const char* const kShapeNames[kShapes] = {"one run per row", "two runs per row", "alternating pixels"};

std::vector<uint32_t> MakeImage(Shape shape)
{
    std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            bool visible = false;
            if (shape == OneRun) visible = x >= kWidth / 4 && x < kWidth * 3 / 4;
            if (shape == TwoRuns) visible = (x >= 100 && x < 800) || (x >= 1000 && x < 1800);
            if (shape == Alternating) visible = ((x + y) & 1) != 0;
            pixels[static_cast<size_t>(y) * kWidth + x] = visible ? 0xFF336699u : 0x00336699u;
        }
    return pixels;
}

// memchr, 64 bytes a step; `size` a multiple of 64.
SHAPE_BENCH_SSE2 const void* FindByte(const void* bytes, uint8_t value, size_t size)
{
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    const auto* block = static_cast<const __m128i*>(bytes);
    for (size_t i = 0; i < size / 16; i += 4) {
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(block + i), wanted),
                                                       _mm_cmpeq_epi8(_mm_loadu_si128(block + i + 1), wanted)),
                                          _mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(block + i + 2), wanted),
                                                       _mm_cmpeq_epi8(_mm_loadu_si128(block + i + 3), wanted)));
        if (_mm_movemask_epi8(hits)) return block + i;
    }
    return nullptr;
}

using orvane::bench::Median;
using orvane::bench::Seconds;

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 31;
    std::vector<uint32_t> images[kShapes];
    for (int s = 0; s < kShapes; ++s) images[s] = MakeImage(static_cast<Shape>(s));

    std::vector<double> scan[kShapes], ceiling, libc;
    size_t runs[kShapes] = {};
    volatile uintptr_t sink = 0;
    for (int round = 0; round < rounds; ++round) {
        // A search for a byte the image does not hold reads all of it.
        ceiling.push_back(Seconds([&] {
            sink = sink + reinterpret_cast<uintptr_t>(FindByte(images[OneRun].data(), 0x5A, kBytes));
        }));
        libc.push_back(Seconds([&] {
            sink = sink + reinterpret_cast<uintptr_t>(std::memchr(images[OneRun].data(), 0x5A, kBytes));
        }));
        for (int s = 0; s < kShapes; ++s) {
            const orvane::PixelView view = {kWidth, kHeight, kWidth * 4,
                                            reinterpret_cast<uint8_t*>(images[s].data()),
                                            orvane::Argb32Premultiplied};
            orvane::RectArray rects;
            scan[s].push_back(Seconds([&] {
                if (!orvane::ScanRegionRuns(&rects, view, orvane::AlphaVisibility())) std::abort();
            }));
            runs[s] = rects.count() - orvane::kRegionHeaderElements;
        }
    }

    const double sse2Rate = kBytes / Median(ceiling), libcRate = kBytes / Median(libc);
    const double ceilingRate = sse2Rate > libcRate ? sse2Rate : libcRate;
    std::printf("region run scan, %dx%d 32-bit, median of %d rounds\n", kWidth, kHeight, rounds);
    std::printf("  %-20s %7.2f GB/s\n", "C library memchr", libcRate / 1e9);
    std::printf("  %-20s %7.2f GB/s\n", "SSE2 memchr pass", sse2Rate / 1e9);
    for (int s = 0; s < kShapes; ++s) {
        const double rate = kBytes / Median(scan[s]);
        std::printf("  %-20s %7.2f GB/s  %5.3f of the faster memchr  %8zu runs  %6.2f ms\n", kShapeNames[s],
                    rate / 1e9, rate / ceilingRate, runs[s], Median(scan[s]) * 1e3);
    }
    return 0;
}
