// SPDX-License-Identifier: MIT
// Randomized comparison of PixelView::Blend, on every engine, with the slow
// reference: random formats, sizes, strides, origins (negative, past the
// edges, at the limits of the range) and alphas, pixels of every kind
// including malformed premultiplied ones, destinations guarded on both sides.
//
// Every case is made from its number and a fixed seed, so a failure is
// re-run alone with ORVANE_BLEND_CASE=<number>; ORVANE_BLEND_CASES=<count>
// changes how many cases run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "blend_reference.h"
#include "engines.h"
#include "orvane/blend/blend_engine.h"
#include "test_view.h"
#include "tests/support/split_mix.h"

namespace orvane {
namespace {

using orvane_test::PackedStride;
using orvane_test::PixelSize;

constexpr uint64_t kSeed = 0x0A7E5EEDC0FFEE11u;
// Under Wine the same cases run without sanitizers but on a slower setup;
// fewer of them keep the target run short.
#if defined(_WIN32)
constexpr uint64_t kDefaultCases = 200000;
#else
constexpr uint64_t kDefaultCases = 1000000;
#endif
constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xC3;

using Random = orvane_test::SplitMix;

// Pixel memory is copied from this pool: 32-bit words of four kinds, equally
// often: any word (as premultiplied, mostly malformed), well-formed
// premultiplied (colour at most alpha), opaque (alpha 255), and alpha 0 with
// colour 0 or any colour (as GDI leaves it).
std::vector<uint8_t> MakePool()
{
    Random random(kSeed);
    std::vector<uint8_t> pool(1u << 20);
    for (size_t i = 0; i < pool.size(); i += 4) {
        const uint64_t r = random.Next();
        const uint32_t any = static_cast<uint32_t>(r);
        uint32_t word = any;
        switch ((r >> 32) % 4) {
        case 1: {
            const uint32_t a = any >> 24;
            const uint32_t red = ((any >> 16) & 0xFF) * a / 255;
            const uint32_t green = ((any >> 8) & 0xFF) * a / 255;
            const uint32_t blue = (any & 0xFF) * a / 255;
            word = a << 24 | red << 16 | green << 8 | blue;
            break;
        }
        case 2: word = any | 0xFF000000u; break;
        case 3: word = (r >> 40) % 2 ? any & 0x00FFFFFFu : 0; break;
        }
        std::memcpy(&pool[i], &word, 4);
    }
    return pool;
}

struct ViewShape {
    PixelFormat format;
    int32_t width;
    int32_t height;
    int32_t stride;
    PixelPoint origin;
    size_t poolOffset;
};

struct Case {
    uint64_t number;
    BlendEngine engine;
    ViewShape destination;
    ViewShape source;
    ViewShape background;
    uint8_t alpha;
};

int32_t RandomExtent(Random& random)
{
    if (random.Below(16) == 0) return 0;
    return 1 + static_cast<int32_t>(random.Below(random.Below(2) ? 40 : 9));
}

// Where a view of `extent` pixels starts along one axis of a destination of
// `destination` pixels: mostly overlapping it, partly or wholly; sometimes
// far outside; sometimes at the ends of the 32-bit range.
int32_t RandomCoordinate(Random& random, int32_t extent, int32_t destination)
{
    const uint32_t kind = random.Below(32);
    if (kind == 0) return INT32_MAX - random.Between(0, 60);
    if (kind == 1) return INT32_MIN + random.Between(0, 60);
    if (kind < 6) return random.Between(-48, 48);
    if (kind < 14) return random.Between(-extent, destination);
    return random.Between(-extent / 2, destination / 2);
}

ViewShape RandomShape(Random& random, size_t poolSize, const ViewShape* destination)
{
    ViewShape v;
    v.format = static_cast<PixelFormat>(random.Below(3));
    v.width = RandomExtent(random);
    v.height = RandomExtent(random);
    v.stride = PackedStride(v.format, v.width) + 4 * static_cast<int32_t>(random.Below(4));
    v.origin = {0, 0};
    if (destination != nullptr) {
        v.origin.x = RandomCoordinate(random, v.width, destination->width);
        v.origin.y = RandomCoordinate(random, v.height, destination->height);
    }
    const size_t bytes = static_cast<size_t>(v.height) * static_cast<size_t>(v.stride);
    v.poolOffset = random.Below(static_cast<uint32_t>((poolSize - bytes) / 4)) * 4;
    return v;
}

uint8_t RandomAlpha(Random& random)
{
    const uint32_t kind = random.Below(8);
    if (kind < 4) return 255;
    if (kind == 4) return 0;
    if (kind == 5) return 254;
    return static_cast<uint8_t>(random.Below(255));
}

Case MakeCase(uint64_t number, const std::vector<BlendEngine>& engines, size_t poolSize)
{
    Random random(kSeed ^ (number * 0xD6E8FEB86659FD93u));
    Case c;
    c.number = number;
    c.engine = engines[static_cast<size_t>(number % engines.size())];
    c.destination = RandomShape(random, poolSize, nullptr);
    c.source = RandomShape(random, poolSize, &c.destination);
    c.background = RandomShape(random, poolSize, &c.destination);
    c.alpha = RandomAlpha(random);
    return c;
}

std::string Describe(const ViewShape& v)
{
    std::ostringstream out;
    out << "format " << v.format << ", " << v.width << "x" << v.height << ", stride " << v.stride
        << ", origin (" << v.origin.x << ", " << v.origin.y << ")";
    return out.str();
}

std::string Describe(const Case& c)
{
    std::ostringstream out;
    out << "case " << c.number << " (" << BlendEngineName(c.engine) << ", alpha " << int{c.alpha} << ")"
        << "\n  destination " << Describe(c.destination) << "\n  source      " << Describe(c.source)
        << "\n  background  " << Describe(c.background);
    return out.str();
}

// A view's pixel memory, filled from the pool. Source and background get
// exactly their bytes, so reading past them is caught by the address
// sanitizer; the destination gets guard bytes on both sides.
struct CaseMemory {
    std::vector<uint8_t> bytes;
    PixelView view;

    CaseMemory(const ViewShape& shape, const std::vector<uint8_t>& pool, size_t guard)
    {
        const size_t size = static_cast<size_t>(shape.height) * static_cast<size_t>(shape.stride);
        bytes.assign(guard + size + guard, kGuardByte);
        if (size != 0) std::memcpy(bytes.data() + guard, pool.data() + shape.poolOffset, size);
        view = {shape.width, shape.height, shape.stride, bytes.data() + guard, shape.format};
    }
};

// Where a byte of the destination's memory lies, for the failure report.
std::string Locate(const ViewShape& shape, size_t index, const Case& c, const PixelView& source,
                   const PixelView& background)
{
    std::ostringstream out;
    if (index < kGuard) return "guard byte before the pixels";
    const size_t offset = index - kGuard;
    const size_t size = static_cast<size_t>(shape.height) * static_cast<size_t>(shape.stride);
    if (offset >= size) return "guard byte after the pixels";
    const int64_t y = static_cast<int64_t>(offset / static_cast<size_t>(shape.stride));
    const int64_t x =
        static_cast<int64_t>(offset % static_cast<size_t>(shape.stride)) / PixelSize(shape.format);
    if (x >= shape.width) {
        out << "row " << y << ", past the row's last pixel";
        return out.str();
    }
    out << "pixel (" << x << ", " << y << ")";
    const auto describeInput = [&](const char* name, const PixelView& v, const PixelPoint& o) {
        const int64_t vx = x - o.x;
        const int64_t vy = y - o.y;
        if (vx < 0 || vy < 0 || vx >= v.width || vy >= v.height) {
            out << ", outside the " << name;
            return;
        }
        uint32_t p = 0;
        std::memcpy(&p, v.bits + vy * v.stride + vx * PixelSize(v.format), PixelSize(v.format));
        out << ", " << name << " pixel 0x" << std::hex << p << std::dec;
    };
    describeInput("source", source, c.source.origin);
    describeInput("background", background, c.background.origin);
    return out.str();
}

// Whether the three views overlap along one axis, in exact arithmetic.
bool Overlaps(const Case& c, int32_t PixelPoint::*at, int32_t ViewShape::*extent)
{
    const int64_t low = std::max<int64_t>({0, c.source.origin.*at, c.background.origin.*at});
    const int64_t high =
        std::min<int64_t>({c.destination.*extent, int64_t{c.source.origin.*at} + c.source.*extent,
                           int64_t{c.background.origin.*at} + c.background.*extent});
    return low < high;
}

// "" when the engine wrote exactly what the reference wrote, else the first
// difference.
std::string RunCase(const Case& c, const std::vector<uint8_t>& pool, bool* nonEmpty)
{
    const CaseMemory source(c.source, pool, 0);
    const CaseMemory background(c.background, pool, 0);
    CaseMemory actual(c.destination, pool, kGuard);
    CaseMemory expected(c.destination, pool, kGuard);

    if (!orvane_test::ReferenceBlend(expected.view, source.view, c.source.origin, background.view,
                              c.background.origin, c.alpha)) {
        return "the reference refused the case";
    }
    if (!BlendWith(c.engine, actual.view, source.view, c.source.origin, background.view, c.background.origin,
                   c.alpha)) {
        return "Blend returned false";
    }
    *nonEmpty =
        Overlaps(c, &PixelPoint::x, &ViewShape::width) && Overlaps(c, &PixelPoint::y, &ViewShape::height);
    if (expected.bytes == actual.bytes) return "";
    size_t i = 0;
    while (expected.bytes[i] == actual.bytes[i])
        ++i;
    const size_t pixelSize = static_cast<size_t>(PixelSize(c.destination.format));
    const size_t start = i < kGuard ? i : kGuard + (i - kGuard) / pixelSize * pixelSize;
    uint32_t want = 0;
    uint32_t got = 0;
    std::memcpy(&want, &expected.bytes[start], std::min(pixelSize, expected.bytes.size() - start));
    std::memcpy(&got, &actual.bytes[start], std::min(pixelSize, actual.bytes.size() - start));
    std::ostringstream out;
    out << "first difference at " << Locate(c.destination, i, c, source.view, background.view)
        << ": expected 0x" << std::hex << want << ", got 0x" << got;
    return out.str();
}

uint64_t FromEnvironment(const char* name, uint64_t fallback, bool* given)
{
    const char* text = std::getenv(name);
    *given = text != nullptr && *text != '\0';
    return *given ? std::strtoull(text, nullptr, 10) : fallback;
}

TEST(BlendRandom, EveryEngineWritesWhatThePlainFormulasGive)
{
    const std::vector<uint8_t> pool = MakePool();
    const std::vector<BlendEngine> engines = orvane_test::AvailableEngines();
    bool single = false;
    bool counted = false;
    const uint64_t only = FromEnvironment("ORVANE_BLEND_CASE", 0, &single);
    const uint64_t count = FromEnvironment("ORVANE_BLEND_CASES", kDefaultCases, &counted);
    const uint64_t first = single ? only : 0;
    const uint64_t end = single ? only + 1 : count;

    // Non-empty cases per destination depth, source format, background depth
    // and path: the run must reach every loop.
    uint64_t reached[2][3][2][2] = {};
    for (uint64_t n = first; n < end; ++n) {
        const Case c = MakeCase(n, engines, pool.size());
        if (single) std::printf("%s\n", Describe(c).c_str());
        bool nonEmpty = false;
        const std::string failure = RunCase(c, pool, &nonEmpty);
        if (!failure.empty()) {
            FAIL() << Describe(c) << "\n  " << failure << "\n  re-run alone: ORVANE_BLEND_CASE=" << n;
        }
        if (nonEmpty) {
            ++reached[c.destination.format == Rgb565][c.source.format][c.background.format == Rgb565]
                     [c.alpha == 255];
        }
    }
    std::printf("%" PRIu64 " cases passed on %zu engines\n", end - first, engines.size());
    if (single || end - first < 100000) return;
    for (int d = 0; d < 2; ++d)
        for (int s = 0; s < 3; ++s)
            for (int b = 0; b < 2; ++b)
                for (int full = 0; full < 2; ++full)
                    EXPECT_GT(reached[d][s][b][full], 100u)
                        << "destination 16-bit " << d << ", source " << s << ", background 16-bit " << b
                        << ", full strength " << full;
}

}  // namespace
}  // namespace orvane
