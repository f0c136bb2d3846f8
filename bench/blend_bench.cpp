// SPDX-License-Identifier: MIT
// Host benchmark of the compositor's three blends against pixman doing the
// same work in the same process and against the ceiling of the traffic (read
// two frames, write one), in two settings, each with its own ceiling:
// - from memory: 1920x1080 frames, every iteration started with the frames
//   evicted from the caches, as a compositor's frames of that size come;
// - in the cache: 1024x768 frames, iterations back to back after one untimed
//   run, as a window's frames are during a drag or an animation.
// Both peers see the same setting: pixman's frames are evicted or kept
// exactly as orvane's are. pixman blends in place over its own copy of the
// background, which reads and writes one frame fewer than orvane, which
// keeps its background: its figures are, if anything, in its favour.
// The in-cache setting also runs the loop the engines used there before
// ("before"). Prints each case's throughput and its ratios to pixman and to
// the ceiling.
//
// Run through scripts/bench.sh; Google Benchmark flags pass through.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <map>
#include <string>
#include <vector>

#include "bench_frame.h"
#include "blend_before.h"
#include "orvane/blend/blend_engine.h"
#include "orvane/image/pixel_view.h"

namespace orvane::bench {
namespace {

struct Frames {
    explicit Frames(FrameSize size)
        : premultiplied(size), opaque(size), background(size), destination(size), pixmanDestination(size)
    {
    }
    bool ok() const
    {
        return premultiplied.ok() && opaque.ok() && background.ok() && destination.ok() && pixmanDestination.ok();
    }
    Frame premultiplied;  // Argb32Premultiplied source
    Frame opaque;         // Rgb32 source
    Frame background;
    Frame destination;
    Frame pixmanDestination;  // pixman blends in place, over its own copy
};

struct Setting {
    const char* key;  // "memory" or "cache"
    const char* title;
    bool inCache;
    Frames* frames;
};

// From memory, every iteration starts with its frames evicted, outside the
// timing; in the cache, one untimed run first leaves them where the work
// itself leaves them.
template <typename Work>
void Iterate(benchmark::State& state, const Setting& setting, Work work)
{
    Frames* f = setting.frames;
    if (setting.inCache) work();
    for (auto _ : state) {
        if (!setting.inCache) {
            state.PauseTiming();
            EvictFromCaches(f->premultiplied, f->opaque, f->background, f->destination, f->pixmanDestination);
            state.ResumeTiming();
        }
        work();
        benchmark::ClobberMemory();
    }
    const int64_t pixels = f->destination.pixels();
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * pixels * 12);
}

struct Case {
    const char* key;
    const char* title;
    PixelFormat sourceFormat;
    uint8_t alpha;
    pixman_format_code_t pixmanSource;
    bool pixmanMask;
};

const Case kCases[] = {
    {"over", "premultiplied over Rgb32, alpha 255", Argb32Premultiplied, 255, PIXMAN_a8r8g8b8, false},
    {"faded", "premultiplied faded, alpha 100", Argb32Premultiplied, 100, PIXMAN_a8r8g8b8, true},
    {"opaque", "Rgb32 faded, alpha 100", Rgb32, 100, PIXMAN_x8r8g8b8, true},
};

// An engine through BlendWith, or (with `before`) the loop it had before.
void RunOrvane(benchmark::State& state, Setting setting, const Case* c, BlendEngine engine, BeforeLoop before)
{
    Frames* f = setting.frames;
    const Frame& source = c->sourceFormat == Rgb32 ? f->opaque : f->premultiplied;
    const PixelView destination = f->destination.View(Rgb32);
    const PixelView sourceView = source.View(c->sourceFormat);
    const PixelView background = f->background.View(Rgb32);
    Iterate(state, setting, [&] {
        if (before != nullptr) {
            before(destination, sourceView, background, c->alpha);
        } else {
            BlendWith(engine, destination, sourceView, {0, 0}, background, {0, 0}, c->alpha);
        }
    });
}

void RunPixman(benchmark::State& state, Setting setting, const Case* c)
{
    Frames* f = setting.frames;
    const Frame& source = c->sourceFormat == Rgb32 ? f->opaque : f->premultiplied;
    const FrameSize size = source.size();
    pixman_image_t* src =
        pixman_image_create_bits(c->pixmanSource, size.width, size.height, source.words(), size.width * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.width, size.height,
                                                   f->pixmanDestination.words(), size.width * 4);
    // A constant a8 mask: one pixel, repeated.
    uint32_t maskBits = c->alpha;
    pixman_image_t* mask = nullptr;
    if (c->pixmanMask) {
        mask = pixman_image_create_bits(PIXMAN_a8, 1, 1, &maskBits, 4);
        pixman_image_set_repeat(mask, PIXMAN_REPEAT_NORMAL);
    }
    if (src == nullptr || dst == nullptr || (c->pixmanMask && mask == nullptr)) {
        state.SkipWithError("pixman could not make its images");
    } else {
        Iterate(state, setting, [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, size.width, size.height);
        });
    }
    if (mask != nullptr) pixman_image_unref(mask);
    if (dst != nullptr) pixman_image_unref(dst);
    if (src != nullptr) pixman_image_unref(src);
}

void RunCeiling(benchmark::State& state, Setting setting, CopyLoop copy)
{
    Frames* f = setting.frames;
    Iterate(state, setting, [&] { copy.run(f->premultiplied, f->background, f->destination); });
}

// Keeps each case's pixels per second for the ratio table: the median
// aggregate when repetitions run, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (run.error_occurred || it == run.counters.end()) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                median_[name] = it->second.value;
            } else if (run.run_type == Run::RT_Iteration) {
                single_[name] = it->second.value;
            }
        }
    }
    double Rate(const std::string& name) const
    {
        const auto median = median_.find(name);
        if (median != median_.end()) return median->second;
        const auto single = single_.find(name);
        return single == single_.end() ? 0.0 : single->second;
    }

private:
    std::map<std::string, double> median_;
    std::map<std::string, double> single_;
};

struct Contender {
    std::string name;
    BlendEngine engine;
    BeforeLoop before;
};

// Fastest engine first: it is the one PixelView::Blend runs. In the cache,
// each SIMD engine's loop as it was follows it.
std::vector<Contender> Contenders(bool inCache)
{
    std::vector<BlendEngine> engines = {FastestBlendEngine()};
    for (BlendEngine e : {BlendEngine::Avx2, BlendEngine::Sse2, BlendEngine::Plain}) {
        if (e != engines[0] && BlendEngineAvailable(e)) engines.push_back(e);
    }
    std::vector<Contender> list;
    for (BlendEngine e : engines) {
        list.push_back({BlendEngineName(e), e, nullptr});
        if (inCache && BeforeLoopOf(e) != nullptr) {
            list.push_back({std::string(BlendEngineName(e)) + "-before", e, BeforeLoopOf(e)});
        }
    }
    return list;
}

void PrintRatios(const RatioReporter& reporter, const Setting& setting, double memoryCeiling)
{
    const std::string prefix = std::string(setting.key) + "/";
    const std::vector<CopyLoop> copies = CopyLoops();
    std::vector<double> rates;
    std::printf("\n%s: copy loops (read 2 frames, write 1), Gpixel/s:", setting.title);
    for (const CopyLoop& copy : copies) {
        rates.push_back(reporter.Rate(prefix + "ceiling/" + copy.name));
        std::printf(" %s %.3f", copy.name, rates.back() / 1e9);
    }
    // The fastest copy with ordinary stores is shown beside the ceiling: the
    // bound for a loop that leaves its destination in the cache.
    const Ceiling ceiling = FastestCopy(copies, rates);
    std::printf("\nceiling: %s %.3f Gpixel/s; fastest with ordinary stores: %s %.3f\n", ceiling.name,
                ceiling.rate / 1e9, ceiling.ordinaryName, ceiling.ordinaryRate / 1e9);
    if (setting.inCache && memoryCeiling > 0.0) {
        // Near 1, the frames did not stay in the cache: other work shares it.
        std::printf("in-cache ceiling / from-memory ceiling: %.2f\n", ceiling.rate / memoryCeiling);
    }
    std::printf("%-38s %-12s %13s %13s %10s %11s %12s\n", "case", "loop", "orvane Gpx/s", "pixman Gpx/s",
                "vs pixman", "vs ceiling", "vs ordinary");
    for (const Case& c : kCases) {
        const double pixman = reporter.Rate(prefix + "pixman/" + c.key);
        for (const Contender& k : Contenders(setting.inCache)) {
            const double orvane = reporter.Rate(prefix + "orvane-" + k.name + "/" + c.key);
            if (orvane == 0.0 || pixman == 0.0 || ceiling.rate == 0.0 || ceiling.ordinaryRate == 0.0) continue;
            std::printf("%-38s %-12s %13.3f %13.3f %9.2fx %11.2f %12.2f\n", c.title, k.name.c_str(), orvane / 1e9,
                        pixman / 1e9, orvane / pixman, orvane / ceiling.rate, orvane / ceiling.ordinaryRate);
        }
    }
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    benchmark::Initialize(&argc, argv);

    Frames* memory = new (std::nothrow) Frames(kFromMemory);
    Frames* cache = new (std::nothrow) Frames(kInCache);
    if (memory == nullptr || cache == nullptr || !memory->ok() || !cache->ok()) {
        std::fprintf(stderr, "out of memory for the frames\n");
        delete memory;
        delete cache;
        return 1;
    }
    const Setting settings[] = {{"memory", "from memory (1920x1080)", false, memory},
                                {"cache", "in the cache (1024x768)", true, cache}};
    for (const Setting& setting : settings) {
        Frames* f = setting.frames;
        FillPremultiplied(f->premultiplied, 0x1234567);
        FillOpaque(f->opaque, 0x89ABCDE);
        FillOpaque(f->background, 0x2468ACE);
        std::memcpy(f->pixmanDestination.bits(), f->background.bits(), f->background.bytes());
        const std::string prefix = std::string(setting.key) + "/";
        for (const CopyLoop& copy : CopyLoops()) {
            benchmark::RegisterBenchmark((prefix + "ceiling/" + copy.name).c_str(), RunCeiling, setting, copy)
                ->Unit(benchmark::kMillisecond);
        }
        for (const Case& c : kCases) {
            benchmark::RegisterBenchmark((prefix + "pixman/" + c.key).c_str(), RunPixman, setting, &c)
                ->Unit(benchmark::kMillisecond);
            for (const Contender& k : Contenders(setting.inCache)) {
                benchmark::RegisterBenchmark((prefix + "orvane-" + k.name + "/" + c.key).c_str(), RunOrvane, setting,
                                             &c, k.engine, k.before)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double memoryCeiling = 0.0;
    {
        std::vector<double> rates;
        for (const CopyLoop& copy : CopyLoops()) rates.push_back(reporter.Rate(std::string("memory/ceiling/") + copy.name));
        memoryCeiling = FastestCopy(CopyLoops(), rates).rate;
    }
    for (const Setting& setting : settings) PrintRatios(reporter, setting, memoryCeiling);
    std::printf("targets: from memory, at least 1.20x pixman and 0.85 of the ceiling for every SIMD engine; in the\n"
                "cache, at least 0.85 of its ceiling for every case with AVX2 (SSE2 shown, no target)\n");
    benchmark::Shutdown();
    delete memory;
    delete cache;
    return 0;
}
