// Host benchmark of the compositor's three blends on 1920x1080 32-bit frames,
// against pixman doing the same work in the same process and against the
// memory ceiling (read two frames, write one). Every iteration starts with
// the frames evicted from the caches, as a compositor's frames of that size
// come from memory. Prints each case's throughput and its ratios to pixman and to the
// ceiling.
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
#include "orvane/blend/blend_engine.h"
#include "orvane/image/pixel_view.h"

namespace orvane::bench {
namespace {

struct Frames {
    Frame premultiplied;  // Argb32Premultiplied source
    Frame opaque;         // Rgb32 source
    Frame background;
    Frame destination;
    Frame pixmanDestination;  // pixman blends in place, over its own copy
};

// Every iteration starts with its frames in memory, outside the timing.
void StartFromMemory(benchmark::State& state, Frames* f)
{
    state.PauseTiming();
    EvictFromCaches(f->premultiplied, f->opaque, f->background, f->destination, f->pixmanDestination);
    state.ResumeTiming();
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

void Count(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * kPixels * 12);
}

void RunOrvane(benchmark::State& state, Frames* f, const Case* c, BlendEngine engine)
{
    const Frame& source = c->sourceFormat == Rgb32 ? f->opaque : f->premultiplied;
    const PixelView destination = f->destination.View(Rgb32);
    const PixelView sourceView = source.View(c->sourceFormat);
    const PixelView background = f->background.View(Rgb32);
    for (auto _ : state) {
        StartFromMemory(state, f);
        BlendWith(engine, destination, sourceView, {0, 0}, background, {0, 0}, c->alpha);
        benchmark::ClobberMemory();
    }
    Count(state);
}

void RunPixman(benchmark::State& state, Frames* f, const Case* c)
{
    const Frame& source = c->sourceFormat == Rgb32 ? f->opaque : f->premultiplied;
    pixman_image_t* src =
        pixman_image_create_bits(c->pixmanSource, kWidth, kHeight, source.words(), kWidth * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, f->pixmanDestination.words(), kWidth * 4);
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
        for (auto _ : state) {
            StartFromMemory(state, f);
            pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
            benchmark::ClobberMemory();
        }
        Count(state);
    }
    if (mask != nullptr) pixman_image_unref(mask);
    if (dst != nullptr) pixman_image_unref(dst);
    if (src != nullptr) pixman_image_unref(src);
}

void RunCeiling(benchmark::State& state, Frames* f, CopyLoop copy)
{
    for (auto _ : state) {
        StartFromMemory(state, f);
        copy.run(f->premultiplied, f->background, f->destination);
        benchmark::ClobberMemory();
    }
    Count(state);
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

void PrintRatios(const RatioReporter& reporter, const std::vector<BlendEngine>& engines)
{
    // The ceiling is the fastest copy loop: the blends stream large areas,
    // so a streaming copy is likely the bound for them. The fastest copy with
    // ordinary stores is shown beside it, the bound for smaller areas.
    const std::vector<CopyLoop> copies = CopyLoops();
    std::vector<double> rates;
    std::printf("\nmemory copy loops (read 2 frames, write 1), Gpixel/s:");
    for (const CopyLoop& copy : copies) {
        rates.push_back(reporter.Rate(std::string("ceiling/") + copy.name));
        std::printf(" %s %.3f", copy.name, rates.back() / 1e9);
    }
    const Ceiling ceiling = FastestCopy(copies, rates);
    std::printf("\nceiling: %s %.3f Gpixel/s; fastest with ordinary stores: %s %.3f\n", ceiling.name,
                ceiling.rate / 1e9, ceiling.ordinaryName, ceiling.ordinaryRate / 1e9);
    std::printf("%-38s %-6s %13s %13s %10s %11s %12s\n", "case", "engine", "orvane Gpx/s", "pixman Gpx/s",
                "vs pixman", "vs ceiling", "vs ordinary");
    for (const Case& c : kCases) {
        const double pixman = reporter.Rate(std::string("pixman/") + c.key);
        for (BlendEngine engine : engines) {
            const double orvane = reporter.Rate(std::string("orvane-") + BlendEngineName(engine) + "/" + c.key);
            if (orvane == 0.0 || pixman == 0.0 || ceiling.rate == 0.0 || ceiling.ordinaryRate == 0.0) continue;
            std::printf("%-38s %-6s %13.3f %13.3f %9.2fx %11.2f %12.2f\n", c.title, BlendEngineName(engine),
                        orvane / 1e9, pixman / 1e9, orvane / pixman, orvane / ceiling.rate,
                        orvane / ceiling.ordinaryRate);
        }
    }
    std::printf("targets: at least 1.20x pixman and 0.85 of the ceiling for every SIMD engine\n");
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    benchmark::Initialize(&argc, argv);

    Frames* frames = new (std::nothrow) Frames;
    if (frames == nullptr || !frames->premultiplied.ok() || !frames->opaque.ok() ||
        !frames->background.ok() || !frames->destination.ok() || !frames->pixmanDestination.ok()) {
        std::fprintf(stderr, "out of memory for the frames\n");
        return 1;
    }
    FillPremultiplied(frames->premultiplied, 0x1234567);
    FillOpaque(frames->opaque, 0x89ABCDE);
    FillOpaque(frames->background, 0x2468ACE);
    std::memcpy(frames->pixmanDestination.bits(), frames->background.bits(), size_t{kPixels} * 4);

    // Fastest engine first: it is the one PixelView::Blend runs.
    std::vector<BlendEngine> engines = {FastestBlendEngine()};
    for (BlendEngine e : {BlendEngine::Avx2, BlendEngine::Sse2, BlendEngine::Plain}) {
        if (e != engines[0] && BlendEngineAvailable(e)) engines.push_back(e);
    }

    for (const CopyLoop& copy : CopyLoops()) {
        benchmark::RegisterBenchmark((std::string("ceiling/") + copy.name).c_str(), RunCeiling, frames, copy)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("pixman/") + c.key).c_str(), RunPixman, frames, &c)
            ->Unit(benchmark::kMillisecond);
        for (BlendEngine engine : engines) {
            benchmark::RegisterBenchmark((std::string("orvane-") + BlendEngineName(engine) + "/" + c.key).c_str(),
                                         RunOrvane, frames, &c, engine)
                ->Unit(benchmark::kMillisecond);
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, engines);
    benchmark::Shutdown();
    delete frames;
    return 0;
}
