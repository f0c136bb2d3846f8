// SPDX-License-Identifier: MIT
// Where the blends' frames stop fitting this machine's caches: for frame
// sizes from 256x192 (three frames, 0.6 MB) to 1920x1080 (24.9 MB), each
// warm (one untimed run, then runs back to back, as the in-cache setting of
// blend_timing), the fastest copy of the traffic (read two frames, write
// one; every loop of the ceiling set, the winner printed) and the fastest
// engine's three blends against it. A copy's rate falls where the three
// frames leave a cache level; the blends' ratio shows whether the loops or
// the memory behind that level set the pace. Interleaved rounds, medians.
// Builds for the host and the targets.
// Usage: cache_sweep [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench_frame.h"
#include "bench_timing.h"
#include "orvane/blend/blend_engine.h"
#include "orvane/image/pixel_view.h"

namespace orvane::bench {
namespace {

constexpr int kRepeats = 8;

template <typename Work>
double Warm(Work work)
{
    work();
    return Seconds([&] {
               for (int i = 0; i < kRepeats; ++i) work();
           }) /
           kRepeats;
}

int Sweep(int rounds)
{
    const FrameSize sizes[] = {{256, 192}, {512, 384}, {640, 480}, {768, 576},  {832, 640},
                               {896, 672}, {1024, 768}, {1280, 960}, {1920, 1080}};
    const BlendEngine engine = FastestBlendEngine();
    const std::vector<CopyLoop> copies = CopyLoops();
    std::printf("warm copy and %s blends by frame size, %d rounds, medians\n", BlendEngineName(engine), rounds);
    std::printf("%-10s %9s %-26s %9s %8s %7s %7s %7s\n", "frames", "3 frames", "fastest copy", "Gpixel/s", "GB/s",
                "over", "faded", "opaque");
    for (const FrameSize size : sizes) {
        BlendFrames* f = new (std::nothrow) BlendFrames(size);
        if (f == nullptr || !f->ok()) {
            std::fprintf(stderr, "out of memory for the frames\n");
            delete f;
            return 1;
        }
        FillPremultiplied(f->premultiplied, 0x1234567);
        FillOpaque(f->opaque, 0x89ABCDE);
        FillOpaque(f->background, 0x2468ACE);
        std::vector<std::vector<double>> copy(copies.size()), blend(kBlendCaseCount);
        for (int round = 0; round < rounds; ++round) {
            for (size_t i = 0; i < copies.size(); ++i)
                copy[i].push_back(Warm([&] { copies[i].run(f->premultiplied, f->background, f->destination); }));
            for (size_t k = 0; k < kBlendCaseCount; ++k) {
                const BlendCase& c = kBlendCases[k];
                const PixelView source = (c.sourceFormat == Rgb32 ? f->opaque : f->premultiplied).View(c.sourceFormat);
                const PixelView destination = f->destination.View(Rgb32), background = f->background.View(Rgb32);
                blend[k].push_back(Warm(
                    [&] { BlendWith(engine, destination, source, {0, 0}, background, {0, 0}, c.alpha); }));
            }
        }
        const double pixels = static_cast<double>(size.pixels());
        std::vector<double> rates;
        for (const std::vector<double>& t : copy) rates.push_back(pixels / Median(t));
        const Ceiling best = FastestCopy(copies, rates);
        std::printf("%4dx%-5d %6.1f MB %-26s %9.3f %8.1f", size.width, size.height, 3 * 4 * pixels / 1e6, best.name,
                    best.rate / 1e9, 12 * best.rate / 1e9);
        for (const std::vector<double>& t : blend) std::printf(" %7.2f", pixels / Median(t) / best.rate);
        std::printf("\n");
        delete f;
    }
    std::printf("(over, faded, opaque: the blend's rate / the fastest copy's, the in-cache target 0.85)\n");
    return 0;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    return orvane::bench::Sweep(rounds);
}
