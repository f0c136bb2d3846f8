// Target timing of the compositor's three blends on 1920x1080 32-bit frames,
// for the Windows builds (i686 and x86_64) under Wine: each engine's
// throughput and its ratio to the memory ceiling (read two frames, write
// one) measured in the same run.
// A plain timing loop: the median of many frames, each started with the
// frames evicted from the caches (a compositor's frames of that size come
// from memory), and rounds interleaved so that a slow spell of the machine
// hits every case alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench_frame.h"
#include "bench_timing.h"
#include "orvane/blend/blend_engine.h"
#include "orvane/image/pixel_view.h"

namespace orvane::bench {
namespace {

struct Case {
    const char* title;
    PixelFormat sourceFormat;
    uint8_t alpha;
};

const Case kCases[] = {
    {"premultiplied over Rgb32, alpha 255", Argb32Premultiplied, 255},
    {"premultiplied faded, alpha 100", Argb32Premultiplied, 100},
    {"Rgb32 faded, alpha 100", Rgb32, 100},
};

struct Frames {
    Frame premultiplied;
    Frame opaque;
    Frame background;
    Frame destination;
};

// The time `work` takes, started with the frames in memory.
template <typename Work>
double Seconds(Frames* f, Work work)
{
    EvictFromCaches(f->premultiplied, f->opaque, f->background, f->destination);
    return orvane::bench::Seconds(work);
}

int Run(int rounds)
{
    Frames* f = new (std::nothrow) Frames;
    if (f == nullptr || !f->premultiplied.ok() || !f->opaque.ok() || !f->background.ok() ||
        !f->destination.ok()) {
        std::fprintf(stderr, "out of memory for the frames\n");
        delete f;
        return 1;
    }
    FillPremultiplied(f->premultiplied, 0x1234567);
    FillOpaque(f->opaque, 0x89ABCDE);
    FillOpaque(f->background, 0x2468ACE);

    std::vector<BlendEngine> engines;
    for (BlendEngine e : {BlendEngine::Avx2, BlendEngine::Sse2, BlendEngine::Plain}) {
        if (BlendEngineAvailable(e)) engines.push_back(e);
    }
    const PixelView destination = f->destination.View(Rgb32);
    const PixelView background = f->background.View(Rgb32);

    const double pixels = static_cast<double>(kPixels);
    const std::vector<CopyLoop> copies = CopyLoops();
    std::vector<std::vector<double>> copy(copies.size());
    std::vector<std::vector<double>> blend(3 * engines.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < copies.size(); ++i) {
            copy[i].push_back(
                Seconds(f, [&] { copies[i].run(f->premultiplied, f->background, f->destination); }));
        }
        for (size_t c = 0; c < 3; ++c) {
            const Case& k = kCases[c];
            const PixelView source =
                (k.sourceFormat == Rgb32 ? f->opaque : f->premultiplied).View(k.sourceFormat);
            for (size_t e = 0; e < engines.size(); ++e) {
                // The plain loop is slow and only for orientation: every fourth round.
                if (engines[e] == BlendEngine::Plain && round % 4 != 0) continue;
                blend[c * engines.size() + e].push_back(Seconds(f, [&] {
                    BlendWith(engines[e], destination, source, {0, 0}, background, {0, 0}, k.alpha);
                }));
            }
        }
    }

    // The ceiling is the fastest copy loop; the fastest with ordinary stores
    // is shown beside it, as the bound for areas too small to stream.
    std::printf("1920x1080, %d rounds, medians; fastest engine: %s\n", rounds,
                BlendEngineName(FastestBlendEngine()));
    std::printf("memory copy loops (read 2 frames, write 1), Gpixel/s:");
    std::vector<double> rates;
    for (size_t i = 0; i < copies.size(); ++i) {
        rates.push_back(pixels / Median(copy[i]));
        std::printf(" %s %.3f", copies[i].name, rates.back() / 1e9);
    }
    const Ceiling best = FastestCopy(copies, rates);
    const double ceiling = best.rate;
    const double ordinaryRate = best.ordinaryRate;
    std::printf("\nceiling: %s %.3f Gpixel/s; fastest with ordinary stores: %s %.3f\n", best.name,
                ceiling / 1e9, best.ordinaryName, ordinaryRate / 1e9);
    std::printf("%-38s %-6s %12s %11s %12s\n", "case", "engine", "Gpixel/s", "vs ceiling", "vs ordinary");
    for (size_t c = 0; c < 3; ++c) {
        for (size_t e = 0; e < engines.size(); ++e) {
            const double rate = pixels / Median(blend[c * engines.size() + e]);
            std::printf("%-38s %-6s %12.3f %11.2f %12.2f\n", kCases[c].title, BlendEngineName(engines[e]),
                        rate / 1e9, rate / ceiling, rate / ordinaryRate);
        }
    }
    std::printf("target: at least 0.85 of the ceiling for every SIMD engine\n");
    delete f;
    return 0;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv)
{
    int rounds = 60;
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
    return orvane::bench::Run(rounds);
}
