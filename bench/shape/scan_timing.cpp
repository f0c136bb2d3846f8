// SPDX-License-Identifier: MIT
// Timing of the region run scan alone on 1920x1080 32-bit images, each
// engine beside the fastest pass that only reads the same bytes (the
// ceiling) and beside the scan as it was before the SIMD engines
// (scan_before.h: one pixel a step, an array that doubles), in one run,
// and beside writing a block of the result's size into a fresh array.
// Shapes: nothing and all visible (a pass through gaps or runs alone),
// ordinary ones (one run per row, two runs per row, a disc) and
// dense ones (alternating pixels, one run per visible pixel; random pixels,
// half visible, where no branch can guess the next one).
// The ceiling is the fastest of several passes that read all of the image:
// searches for a byte it does not hold (the C library's memchr, vectorised
// on the host, Wine's own in the i686 runtime, and SSE2 and AVX2 loops of
// our own) and a pure OR-accumulate read with eight AVX2 accumulators, each
// loop with and without prefetching a page ahead; the winner is printed. Every contender finds its image as right
// after drawing: one untimed read of the image comes just before it (which
// one ran before would otherwise decide much of its figure).
// Medians of many rounds, every contender once per round in an order that
// turns from round to round, so that a slow spell of the machine or a place
// in the order hits all alike. Runs on the host and under Wine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <immintrin.h>

#include "bench/bench_timing.h"
#include "orvane/blend/blend_simd.h"
#include "orvane/shape/region_scan.h"
#include "scan_before.h"

// The i686 build assumes no SSE2; the ceiling loops alone are compiled for it.
#if defined(__i386__)
#define SHAPE_BENCH_SIMD(isa) __attribute__((target(isa), force_align_arg_pointer))
#else
#define SHAPE_BENCH_SIMD(isa) __attribute__((target(isa)))
#endif

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;
constexpr uint8_t kAbsentByte = 0x5A;

enum Shape { Nothing, Everything, OneRun, TwoRuns, Disc, Alternating, RandomHalf, kShapes };
const char* const kShapeNames[kShapes] = {"nothing visible", "all visible", "one run per row",
                                          "two runs per row", "disc", "alternating pixels", "random pixels"};

std::vector<uint32_t> MakeImage(Shape shape)
{
    std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
    uint64_t random = 0x9E3779B97F4A7C15u;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const int64_t dx = 2 * x + 1 - kWidth, dy = 2 * y + 1 - kHeight;  // doubled, from the centre
            random = random * 6364136223846793005u + 1442695040888963407u;
            bool visible = shape == Everything;
            if (shape == OneRun) visible = x >= kWidth / 4 && x < kWidth * 3 / 4;
            if (shape == TwoRuns) visible = (x >= 100 && x < 800) || (x >= 1000 && x < 1800);
            if (shape == Disc) visible = dx * dx + dy * dy <= int64_t{kHeight} * kHeight;
            if (shape == Alternating) visible = ((x + y) & 1) != 0;
            if (shape == RandomHalf) visible = (random >> 63) != 0;
            pixels[static_cast<size_t>(y) * kWidth + x] = visible ? 0xFF336699u : 0x00336699u;
        }
    return pixels;
}

// ---- Ceilings: a search for a byte, `size` a multiple of 128. Each with
// and without asking for the lines a page ahead (kPrefetch), as the scan's
// engines do (kScanPrefetchBytes ahead): the processor's own prefetcher
// stays inside a page.

template <bool kPrefetch>
__attribute__((target("sse2"), always_inline)) inline void PrefetchAhead(const void* at, size_t lines)
{
    if constexpr (kPrefetch)
        for (size_t line = 0; line < lines; ++line)
            _mm_prefetch(static_cast<const char*>(at) + orvane::kScanPrefetchBytes + 64 * line, _MM_HINT_T0);
}

template <bool kPrefetch>
SHAPE_BENCH_SIMD("sse2") const void* Sse2FindByte(const void* bytes, uint8_t value, size_t size)
{
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    const auto* block = static_cast<const __m128i*>(bytes);
    for (size_t i = 0; i < size / 16; i += 4) {
        PrefetchAhead<kPrefetch>(block + i, 1);
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(block + i), wanted),
                                                       _mm_cmpeq_epi8(_mm_loadu_si128(block + i + 1), wanted)),
                                          _mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(block + i + 2), wanted),
                                                       _mm_cmpeq_epi8(_mm_loadu_si128(block + i + 3), wanted)));
        if (_mm_movemask_epi8(hits)) return block + i;
    }
    return nullptr;
}

// The same with a byte-wise minimum of the differences: one compare per
// 128 bytes instead of eight.
template <bool kPrefetch>
SHAPE_BENCH_SIMD("sse2") const void* Sse2FindByteMin(const void* bytes, uint8_t value, size_t size)
{
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    const __m128i zero = _mm_setzero_si128();
    const auto* block = static_cast<const __m128i*>(bytes);
    for (size_t i = 0; i < size / 16; i += 8) {
        PrefetchAhead<kPrefetch>(block + i, 2);
        __m128i m = _mm_xor_si128(_mm_loadu_si128(block + i), wanted);
        for (size_t j = 1; j < 8; ++j) m = _mm_min_epu8(m, _mm_xor_si128(_mm_loadu_si128(block + i + j), wanted));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, zero))) return block + i;
    }
    return nullptr;
}

template <bool kPrefetch>
SHAPE_BENCH_SIMD("avx2") const void* Avx2FindByte(const void* bytes, uint8_t value, size_t size)
{
    const __m256i wanted = _mm256_set1_epi8(static_cast<char>(value));
    const auto* block = static_cast<const __m256i*>(bytes);
    for (size_t i = 0; i < size / 32; i += 4) {
        PrefetchAhead<kPrefetch>(block + i, 2);
        const __m256i hits =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(block + i), wanted),
                                            _mm256_cmpeq_epi8(_mm256_loadu_si256(block + i + 1), wanted)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(block + i + 2), wanted),
                                            _mm256_cmpeq_epi8(_mm256_loadu_si256(block + i + 3), wanted)));
        if (_mm256_movemask_epi8(hits)) return block + i;
    }
    return nullptr;
}

// A pure read: every byte OR-ed into eight AVX2 accumulators, so that eight
// loads are in flight at once and no compare or branch is on the way; the
// bytes' OR comes back (never the sought byte here, as the image has none).
// Not a search, but the least work a pass over the bytes can do.
template <bool kPrefetch>
SHAPE_BENCH_SIMD("avx2") const void* Avx2OrPass(const void* bytes, uint8_t value, size_t size)
{
    const auto* block = static_cast<const __m256i*>(bytes);
    __m256i a[8];
    for (__m256i& x : a) x = _mm256_setzero_si256();
    for (size_t i = 0; i < size / 32; i += 8) {
        PrefetchAhead<kPrefetch>(block + i, 4);
        for (size_t j = 0; j < 8; ++j) a[j] = _mm256_or_si256(a[j], _mm256_loadu_si256(block + i + j));
    }
    const __m256i all = _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(a[0], a[1]), _mm256_or_si256(a[2], a[3])),
                                        _mm256_or_si256(_mm256_or_si256(a[4], a[5]), _mm256_or_si256(a[6], a[7])));
    const __m256i hits = _mm256_cmpeq_epi8(all, _mm256_set1_epi8(static_cast<char>(value)));
    return _mm256_movemask_epi8(hits) == -1 ? bytes : nullptr;
}

struct Pass {
    const char* name;
    const void* (*find)(const void*, uint8_t, size_t);
    bool available;
};

const void* LibraryMemchr(const void* bytes, uint8_t value, size_t size)
{
    return std::memchr(bytes, value, size);
}

using orvane::bench::Median;
using orvane::bench::Seconds;

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 31;
    std::vector<uint32_t> images[kShapes];
    for (int s = 0; s < kShapes; ++s) images[s] = MakeImage(static_cast<Shape>(s));

    const Pass passes[] = {
        {"C library memchr", LibraryMemchr, true},
        {"SSE2 compare pass", Sse2FindByte<false>, orvane::CpuHasSse2()},
        {"SSE2 compare pass, prefetch", Sse2FindByte<true>, orvane::CpuHasSse2()},
        {"SSE2 minimum pass", Sse2FindByteMin<false>, orvane::CpuHasSse2()},
        {"SSE2 minimum pass, prefetch", Sse2FindByteMin<true>, orvane::CpuHasSse2()},
        {"AVX2 compare pass", Avx2FindByte<false>, orvane::CpuHasAvx2()},
        {"AVX2 compare pass, prefetch", Avx2FindByte<true>, orvane::CpuHasAvx2()},
        {"AVX2 OR pass, 8 accumulators", Avx2OrPass<false>, orvane::CpuHasAvx2()},
        {"AVX2 OR pass, 8 accumulators, prefetch", Avx2OrPass<true>, orvane::CpuHasAvx2()},
    };
    constexpr int kPasses = sizeof passes / sizeof passes[0];

    // Contender 0 is the scan before; then each engine this processor runs.
    std::vector<orvane::ScanEngine> engines;
    for (orvane::ScanEngine e : {orvane::ScanEngine::Plain, orvane::ScanEngine::Sse2, orvane::ScanEngine::Avx2})
        if (orvane::ScanEngineAvailable(e)) engines.push_back(e);
    const size_t contenders = 1 + engines.size();

    // The block each shape gives, for the last contender: writing a block of
    // that size into a fresh array, the floor of a scan whose result is large.
    orvane::RectArray reference, rects;
    size_t runs[kShapes] = {};
    for (int s = 0; s < kShapes; ++s) {
        const orvane::PixelView view = {kWidth, kHeight, kWidth * 4, reinterpret_cast<uint8_t*>(images[s].data()),
                                        orvane::Argb32Premultiplied};
        if (!shape_bench::ScanBeforeOnePixelPerStep(&reference, view, orvane::AlphaVisibility())) return 1;
        runs[s] = reference.count() - orvane::kRegionHeaderElements;
    }

    std::vector<double> passTimes[kShapes][kPasses], writeTimes[kShapes];
    std::vector<std::vector<double>> scanTimes[kShapes];
    for (int s = 0; s < kShapes; ++s) scanTimes[s].resize(contenders);
    volatile uintptr_t sink = 0;
    const size_t order = kPasses + contenders + 1;  // passes, scans, the block write; turned by the round
    for (int round = 0; round < rounds; ++round)
        for (int s = 0; s < kShapes; ++s) {
            const orvane::PixelView view = {kWidth, kHeight, kWidth * 4,
                                            reinterpret_cast<uint8_t*>(images[s].data()), orvane::Argb32Premultiplied};
            for (size_t turn = 0; turn < order; ++turn) {
                const size_t i = (turn + round) % order;
                if (i < kPasses && !passes[i].available) continue;
                sink = sink + reinterpret_cast<uintptr_t>(std::memchr(images[s].data(), kAbsentByte, kBytes));
                if (i < kPasses) {
                    passTimes[s][i].push_back(Seconds([&] {
                        sink = sink +
                               reinterpret_cast<uintptr_t>(passes[i].find(images[s].data(), kAbsentByte, kBytes));
                    }));
                    continue;
                }
                const size_t c = i - kPasses;
                if (c == contenders) {
                    // Into an array made and grown as the scan makes and grows it: the
                    // same allocations, the same first touch of fresh pages.
                    const size_t elements = runs[s] + orvane::kRegionHeaderElements;
                    writeTimes[s].push_back(Seconds([&] {
                        if (!rects.Create(2 * size_t{kHeight} + orvane::kRegionHeaderElements) ||
                            !rects.Reserve(elements)) {
                            std::abort();
                        }
                        std::memset(rects.data(), 0x11, elements * sizeof(orvane::Rect));
                        rects.SetCount(elements);
                    }));
                    continue;
                }
                orvane::RectArray* into = c == 0 ? &reference : &rects;
                scanTimes[s][c].push_back(Seconds([&] {
                    const bool done =
                        c == 0 ? shape_bench::ScanBeforeOnePixelPerStep(into, view, orvane::AlphaVisibility())
                               : orvane::ScanRegionRunsWith(engines[c - 1], into, view, orvane::AlphaVisibility());
                    if (!done) std::abort();
                }));
            }
            // Every engine's block is the one the scan before made.
            for (size_t c = 1; c < contenders; ++c) {
                if (!shape_bench::ScanBeforeOnePixelPerStep(&reference, view, orvane::AlphaVisibility()) ||
                    !orvane::ScanRegionRunsWith(engines[c - 1], &rects, view, orvane::AlphaVisibility()) ||
                    rects.count() != reference.count() ||
                    std::memcmp(rects.data(), reference.data(), rects.count() * sizeof(orvane::Rect))) {
                    std::fprintf(stderr, "%s: %s gives other runs\n", kShapeNames[s],
                                 orvane::ScanEngineName(engines[c - 1]));
                    return 1;
                }
            }
        }

    std::printf("region run scan, %dx%d 32-bit (%.1f MB), median of %d rounds\n", kWidth, kHeight, kBytes / 1e6,
                rounds);
    // A pass reads the same bytes whatever the shape: each pass's median is
    // taken over its rounds on all images, a steadier figure than one
    // shape's rounds alone.
    int best = -1;
    double bestTime = 0;
    std::string passLine;
    for (int p = 0; p < kPasses; ++p) {
        if (!passes[p].available) continue;
        std::vector<double> all;
        for (int s = 0; s < kShapes; ++s) all.insert(all.end(), passTimes[s][p].begin(), passTimes[s][p].end());
        const double t = Median(all);
        char line[64];
        std::snprintf(line, sizeof line, "%s%s %.2f", passLine.empty() ? "" : ", ", passes[p].name, kBytes / t / 1e9);
        passLine += line;
        if (best < 0 || t < bestTime) best = p, bestTime = t;
    }
    std::printf("read passes (GB/s): %s; the ceiling: %s\n", passLine.c_str(), passes[best].name);
    for (int s = 0; s < kShapes; ++s) {
        std::printf("%s, %zu runs\n", kShapeNames[s], runs[s]);
        const double before = Median(scanTimes[s][0]);
        for (size_t c = 0; c < contenders; ++c) {
            const double t = Median(scanTimes[s][c]);
            const std::string name =
                c == 0 ? "before (one pixel a step)" : std::string("after, ") + orvane::ScanEngineName(engines[c - 1]);
            std::printf("  %-26s %7.2f GB/s  %5.3f of ceiling  %5.2fx the scan before  %7.3f ms\n", name.c_str(),
                        kBytes / t / 1e9, bestTime / t, before / t, t * 1e3);
        }
        std::printf("  %-26s %7.3f ms  (%.2f MB into a fresh array)\n", "writing the block alone",
                    Median(writeTimes[s]) * 1e3,
                    static_cast<double>((runs[s] + orvane::kRegionHeaderElements) * sizeof(orvane::Rect)) / 1e6);
    }
    return 0;
}
