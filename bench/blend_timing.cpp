// SPDX-License-Identifier: MIT
// Timing of the compositor's three blends, for the Windows builds (i686 and
// x86_64) under Wine (it builds for the host too): each engine's throughput
// and its ratio to the ceiling of its traffic (read two frames, write one)
// measured in the same run, in two settings:
// - from memory: 1920x1080 frames, each blend started with the frames
//   evicted from the caches, as a compositor's frames of that size come;
// - in the cache: 1024x768 frames, each blend started right after the same
//   work on the same frames, as a window's frames are during a drag or an
//   animation; several blends back to back per figure, since one takes a
//   fraction of a millisecond.
// The in-cache table also runs the loop the engines used there before
// ("before"), so that one run shows both.
// Medians of many rounds; every case once per round, so that a slow spell
// of the machine hits every case alike.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "blend_before.h"
#include "bench_frame.h"
#include "bench_timing.h"
#include "orvane/blend/blend_engine.h"
#include "orvane/image/pixel_view.h"

namespace orvane::bench {
namespace {

// A blend loop as the benchmark runs it: an engine through BlendWith, or a
// loop of the benchmark's own.
struct Contender {
    std::string name;
    BlendEngine engine;
    BeforeLoop before;  // null: the engine
    bool sometimes;     // slow, for orientation: every fourth round
};

std::vector<Contender> Contenders(bool inCache)
{
    std::vector<Contender> list;
    for (BlendEngine e : {BlendEngine::Avx2, BlendEngine::Sse2}) {
        if (!BlendEngineAvailable(e)) continue;
        list.push_back({BlendEngineName(e), e, nullptr, false});
        if (inCache) list.push_back({std::string(BlendEngineName(e)) + "-before", e, BeforeLoopOf(e), false});
    }
    list.push_back({"plain", BlendEngine::Plain, nullptr, true});
    return list;
}

void RunBlend(const Contender& c, BlendFrames* f, const BlendCase& k)
{
    const PixelView source = (k.sourceFormat == Rgb32 ? f->opaque : f->premultiplied).View(k.sourceFormat);
    const PixelView destination = f->destination.View(Rgb32);
    const PixelView background = f->background.View(Rgb32);
    if (c.before != nullptr) {
        c.before(destination, source, background, k.alpha);
    } else {
        BlendWith(c.engine, destination, source, {0, 0}, background, {0, 0}, k.alpha);
    }
}

// Blends back to back in the cache, per figure.
constexpr int kInCacheRepeats = 8;

// Seconds for one run of `work` in the setting.
template <typename Work>
double Timed(bool inCache, BlendFrames* f, Work work)
{
    if (!inCache) {
        EvictFromCaches(f->premultiplied, f->opaque, f->background, f->destination);
        return Seconds(work);
    }
    work();  // leaves the frames where this work leaves them
    return Seconds([&] {
               for (int i = 0; i < kInCacheRepeats; ++i) work();
           }) /
           kInCacheRepeats;
}

int RunSetting(bool inCache, int rounds)
{
    const FrameSize size = inCache ? kInCache : kFromMemory;
    BlendFrames* f = new (std::nothrow) BlendFrames(size);
    if (f == nullptr || !f->ok()) {
        std::fprintf(stderr, "out of memory for the frames\n");
        delete f;
        return 1;
    }
    FillPremultiplied(f->premultiplied, 0x1234567);
    FillOpaque(f->opaque, 0x89ABCDE);
    FillOpaque(f->background, 0x2468ACE);

    const std::vector<Contender> contenders = Contenders(inCache);
    const std::vector<CopyLoop> copies = CopyLoops();
    std::vector<std::vector<double>> copy(copies.size());
    std::vector<std::vector<double>> blend(kBlendCaseCount * contenders.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < copies.size(); ++i) {
            copy[i].push_back(
                Timed(inCache, f, [&] { copies[i].run(f->premultiplied, f->background, f->destination); }));
        }
        for (size_t k = 0; k < kBlendCaseCount; ++k) {
            for (size_t c = 0; c < contenders.size(); ++c) {
                if (contenders[c].sometimes && round % 4 != 0) continue;
                blend[k * contenders.size() + c].push_back(
                    Timed(inCache, f, [&] { RunBlend(contenders[c], f, kBlendCases[k]); }));
            }
        }
    }

    const double pixels = static_cast<double>(size.pixels());
    std::printf("%s: %dx%d, %d rounds, medians; fastest engine: %s\n",
                inCache ? "in the cache" : "from memory", size.width, size.height, rounds,
                BlendEngineName(FastestBlendEngine()));
    std::printf("copy loops (read 2 frames, write 1), Gpixel/s:");
    std::vector<double> rates;
    for (size_t i = 0; i < copies.size(); ++i) {
        rates.push_back(pixels / Median(copy[i]));
        std::printf(" %s %.3f", copies[i].name, rates.back() / 1e9);
    }
    // The fastest with ordinary stores is shown beside the ceiling: the
    // bound for a loop that leaves its destination in the cache.
    const Ceiling best = FastestCopy(copies, rates);
    std::printf("\nceiling: %s %.3f Gpixel/s; fastest with ordinary stores: %s %.3f\n", best.name,
                best.rate / 1e9, best.ordinaryName, best.ordinaryRate / 1e9);
    std::printf("%-38s %-12s %9s %9s %11s %12s\n", "case", "loop", "Gpixel/s", "ms", "vs ceiling", "vs ordinary");
    for (size_t k = 0; k < kBlendCaseCount; ++k) {
        for (size_t c = 0; c < contenders.size(); ++c) {
            const double t = Median(blend[k * contenders.size() + c]);
            const double rate = pixels / t;
            std::printf("%-38s %-12s %9.3f %9.3f %11.2f %12.2f\n", kBlendCases[k].title, contenders[c].name.c_str(),
                        rate / 1e9, t * 1e3, rate / best.rate, rate / best.ordinaryRate);
        }
    }
    std::printf("target: at least 0.85 of the ceiling for every case with AVX2 (SSE2 shown, no target)\n");
    delete f;
    return 0;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv)
{
    int rounds = 60;
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
    if (orvane::bench::RunSetting(false, rounds) != 0) return 1;
    std::printf("\n");
    return orvane::bench::RunSetting(true, rounds);
}
