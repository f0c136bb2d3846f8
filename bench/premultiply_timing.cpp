// SPDX-License-Identifier: MIT
// Premultiply of a 1920x1080 frame in place, each engine against the plain
// loop and against the memory ceiling for its traffic (read the frame once,
// write it once), measured in the same run: the medians of interleaved
// rounds, each started with the frames evicted from the caches (a frame of
// that size comes from memory). Builds for the host and for both targets
// (i686 and x86_64, under Wine).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench_frame.h"
#include "bench_timing.h"
#include "orvane/blend/blend_engine.h"
#include "orvane/blend/premultiply.h"

namespace orvane::bench {
namespace {

constexpr int32_t kPixels = kFromMemory.pixels();

// Candidates for the ceiling. In place, as premultiply works: each vector
// read and written back changed (inverted, so that nothing can be skipped).
// And copies from another frame, with ordinary and with streaming stores
// (which do not read the destination first), and the C library's memcpy.
// Each vector loop with and without prefetching kPrefetchBytes ahead (one
// line of 64 bytes a step), as the premultiply loops do for a large area.
template <bool kPrefetch>
ORVANE_BENCH_TARGET("sse2") void InPlaceSse2(Frame& frame, const Frame&)
{
    __m128i* p = reinterpret_cast<__m128i*>(frame.bits());
    const __m128i ones = _mm_set1_epi32(-1);
    for (int32_t i = 0; i < kPixels / 4; i += 4) {
        if constexpr (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(p + i) + kPrefetchBytes, _MM_HINT_T0);
        for (int32_t k = i; k < i + 4; ++k) _mm_store_si128(p + k, _mm_xor_si128(_mm_load_si128(p + k), ones));
    }
}

template <bool kPrefetch>
ORVANE_BENCH_TARGET("avx2") void InPlaceAvx2(Frame& frame, const Frame&)
{
    __m256i* p = reinterpret_cast<__m256i*>(frame.bits());
    const __m256i ones = _mm256_set1_epi32(-1);
    for (int32_t i = 0; i < kPixels / 8; i += 2) {
        if constexpr (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(p + i) + kPrefetchBytes, _MM_HINT_T0);
        for (int32_t k = i; k < i + 2; ++k)
            _mm256_store_si256(p + k, _mm256_xor_si256(_mm256_load_si256(p + k), ones));
    }
}

template <bool kStreaming, bool kPrefetch>
ORVANE_BENCH_TARGET("sse2") void CopySse2(Frame& frame, const Frame& other)
{
    __m128i* d = reinterpret_cast<__m128i*>(frame.bits());
    const __m128i* s = reinterpret_cast<const __m128i*>(other.bits());
    for (int32_t i = 0; i < kPixels / 4; i += 4) {
        if constexpr (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(s + i) + kPrefetchBytes, _MM_HINT_T0);
        for (int32_t k = i; k < i + 4; ++k) {
            if constexpr (kStreaming) {
                _mm_stream_si128(d + k, _mm_load_si128(s + k));
            } else {
                _mm_store_si128(d + k, _mm_load_si128(s + k));
            }
        }
    }
    if constexpr (kStreaming) _mm_sfence();
}

template <bool kStreaming, bool kPrefetch>
ORVANE_BENCH_TARGET("avx2") void CopyAvx2(Frame& frame, const Frame& other)
{
    __m256i* d = reinterpret_cast<__m256i*>(frame.bits());
    const __m256i* s = reinterpret_cast<const __m256i*>(other.bits());
    for (int32_t i = 0; i < kPixels / 8; i += 2) {
        if constexpr (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(s + i) + kPrefetchBytes, _MM_HINT_T0);
        for (int32_t k = i; k < i + 2; ++k) {
            if constexpr (kStreaming) {
                _mm256_stream_si256(d + k, _mm256_load_si256(s + k));
            } else {
                _mm256_store_si256(d + k, _mm256_load_si256(s + k));
            }
        }
    }
    if constexpr (kStreaming) _mm_sfence();
}

void Memcpy(Frame& frame, const Frame& other)
{
    std::memcpy(frame.bits(), other.bits(), size_t{kPixels} * 4);
}

struct Loop {
    const char* name;
    void (*run)(Frame& frame, const Frame& other);
};

std::vector<Loop> CeilingLoops()
{
    std::vector<Loop> loops = {{"memcpy", &Memcpy}};
    if (BlendEngineAvailable(BlendEngine::Sse2)) {
        loops.push_back({"sse2-in-place", &InPlaceSse2<false>});
        loops.push_back({"sse2-in-place+prefetch", &InPlaceSse2<true>});
        loops.push_back({"sse2-copy", &CopySse2<false, false>});
        loops.push_back({"sse2-copy+prefetch", &CopySse2<false, true>});
        loops.push_back({"sse2-copy-streaming", &CopySse2<true, false>});
        loops.push_back({"sse2-copy-streaming+prefetch", &CopySse2<true, true>});
    }
    if (BlendEngineAvailable(BlendEngine::Avx2)) {
        loops.push_back({"avx2-in-place", &InPlaceAvx2<false>});
        loops.push_back({"avx2-in-place+prefetch", &InPlaceAvx2<true>});
        loops.push_back({"avx2-copy", &CopyAvx2<false, false>});
        loops.push_back({"avx2-copy+prefetch", &CopyAvx2<false, true>});
        loops.push_back({"avx2-copy-streaming", &CopyAvx2<true, false>});
        loops.push_back({"avx2-copy-streaming+prefetch", &CopyAvx2<true, true>});
    }
    return loops;
}

struct Frames {
    Frame frame{kFromMemory};
    Frame other{kFromMemory};
};

int Run(int rounds)
{
    Frames* f = new (std::nothrow) Frames;
    if (f == nullptr || !f->frame.ok() || !f->other.ok()) {
        std::fprintf(stderr, "out of memory for the frames\n");
        delete f;
        return 1;
    }
    // Straight colour under every alpha; premultiply is branch-free, so its
    // time does not depend on the values, which change from round to round.
    FillOpaque(f->frame, 0x1234567);
    FillOpaque(f->other, 0x89ABCDE);
    for (int32_t i = 0; i < kPixels; ++i) f->frame.words()[i] ^= static_cast<uint32_t>(i * 2654435761u) & 0xFF000000u;

    std::vector<BlendEngine> engines;
    for (BlendEngine e : {BlendEngine::Avx2, BlendEngine::Sse2, BlendEngine::Plain}) {
        if (BlendEngineAvailable(e)) engines.push_back(e);
    }
    const PixelRows rows = {f->frame.bits(), kFromMemory.width * 4, kFromMemory.height, kFromMemory.width};
    const std::vector<Loop> ceilings = CeilingLoops();
    std::vector<std::vector<double>> ceilingTimes(ceilings.size()), engineTimes(engines.size());
    const auto timed = [f](auto work) {
        EvictFromCaches(f->frame, f->other);
        return orvane::bench::Seconds(work);
    };
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < ceilings.size(); ++i)
            ceilingTimes[i].push_back(timed([&] { ceilings[i].run(f->frame, f->other); }));
        for (size_t e = 0; e < engines.size(); ++e)
            engineTimes[e].push_back(timed([&] { PremultiplyWith(engines[e], rows); }));
    }

    std::printf("premultiply 1920x1080 in place, %d rounds, medians; fastest engine: %s\n", rounds,
                BlendEngineName(FastestBlendEngine()));
    std::printf("memory ceiling candidates (read 1 frame, write 1), Gpixel/s:");
    double ceiling = 0.0;
    const char* winner = "";
    for (size_t i = 0; i < ceilings.size(); ++i) {
        const double rate = kPixels / Median(ceilingTimes[i]);
        std::printf(" %s %.3f", ceilings[i].name, rate / 1e9);
        if (rate > ceiling) {
            ceiling = rate;
            winner = ceilings[i].name;
        }
    }
    std::printf("\nceiling: %s\n", winner);
    const double plain = kPixels / Median(engineTimes.back());
    std::printf("%-8s %10s %12s %12s\n", "engine", "Gpixel/s", "vs ceiling", "vs plain");
    for (size_t e = 0; e < engines.size(); ++e) {
        const double rate = kPixels / Median(engineTimes[e]);
        std::printf("%-8s %10.3f %12.2f %12.2f\n", BlendEngineName(engines[e]), rate / 1e9, rate / ceiling,
                    rate / plain);
    }
    // Reported, not held to a figure: on some processors the loop is bound
    // by its arithmetic (two multiplies and a divide by 255 per pair of
    // channels), not by memory.
    if (BlendEngineAvailable(BlendEngine::Avx2)) {
        std::printf("avx2 vs ceiling: %.2f (no target)\n", kPixels / Median(engineTimes.front()) / ceiling);
    }
    delete f;
    return 0;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv)
{
    int rounds = 40;
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
    return orvane::bench::Run(rounds);
}
