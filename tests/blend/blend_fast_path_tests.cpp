// SPDX-License-Identifier: MIT
// The SIMD loops against the plain loop, the reference, on fully random words
// (so most premultiplied pixels are malformed and carry between lanes), for
// every alpha of each path, both 32-bit formats of destination and
// background, rows of every tail length, and areas of each loop form (small,
// cached, large with streaming stores) at every destination alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engines.h"
#include "orvane/blend/blend_engine.h"
#include "orvane/blend/blend_loop.h"
#include "test_view.h"

namespace orvane {
namespace {

using orvane_test::TestView;

struct FastCase {
    const char* name;
    PixelFormat source;
    bool faded;
};

const FastCase kFastCases[] = {
    {"premultiplied, alpha 255", Argb32Premultiplied, false},
    {"premultiplied, alpha below 255", Argb32Premultiplied, true},
    {"Rgb32, alpha below 255", Rgb32, true},
};

// xorshift64*: fast enough for tens of millions of words under the sanitizers.
struct Words {
    uint64_t state;
    uint32_t Next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Du) >> 32);
    }
};

void FillRandom(TestView& v, Words& words)
{
    for (size_t i = 0; i + 4 <= v.memory.size(); i += 4) {
        const uint32_t w = words.Next();
        std::memcpy(&v.memory[i], &w, 4);
    }
}

// One batch: random source and background of width x height, blended into a
// destination `columns` wide whose rows are `padding` bytes longer and whose
// pixels start `shift` bytes into its memory (both multiples of 4, so every
// row starts at another distance from a vector boundary).
struct Batch {
    int32_t width;
    int32_t height;
    int32_t columns;
    int32_t padding;
    int32_t shift;
    PixelPoint sourceOrigin;
    PixelFormat destinationFormat;
    PixelFormat backgroundFormat;
    uint8_t alpha;
};

// "" when every engine in `fast` writes the plain loop's bytes, else the
// first difference.
std::string CompareEngines(const FastCase& fc, const Batch& batch, const std::vector<BlendEngine>& fast,
                           Words& words)
{
    TestView source(fc.source, batch.width, batch.height, 4 * batch.width);
    TestView background(batch.backgroundFormat, batch.width, batch.height, 4 * batch.width);
    FillRandom(source, words);
    FillRandom(background, words);
    const int32_t stride = 4 * batch.columns + batch.padding;
    const size_t guard = 16 + static_cast<size_t>(batch.shift);
    TestView expected(batch.destinationFormat, batch.columns, batch.height, stride, guard, 0x3C);
    if (!BlendWith(BlendEngine::Plain, expected.view, source.view, batch.sourceOrigin, background.view,
                   {0, 0}, batch.alpha)) {
        return "the plain loop refused";
    }
    for (BlendEngine engine : fast) {
        TestView actual(batch.destinationFormat, batch.columns, batch.height, stride, guard, 0x3C);
        if (!BlendWith(engine, actual.view, source.view, batch.sourceOrigin, background.view, {0, 0},
                       batch.alpha)) {
            return std::string(BlendEngineName(engine)) + " refused";
        }
        if (actual.memory == expected.memory) continue;
        size_t i = 0;
        while (actual.memory[i] == expected.memory[i])
            ++i;
        char text[300];
        const size_t offset = i - guard;
        const int32_t y = static_cast<int32_t>(offset / static_cast<size_t>(stride));
        const int32_t x = static_cast<int32_t>(offset % static_cast<size_t>(stride) / 4);
        if (i < guard || y >= batch.height || x >= batch.columns) {
            std::snprintf(text, sizeof text, "%s, %s, alpha %d: wrote outside the area, byte %zu",
                          BlendEngineName(engine), fc.name, batch.alpha, i);
        } else {
            std::snprintf(text, sizeof text,
                          "%s, %s, alpha %d: first difference at (%d, %d), source 0x%08x, background 0x%08x: "
                          "plain 0x%08x, %s 0x%08x",
                          BlendEngineName(engine), fc.name, batch.alpha, x, y,
                          source.Get(x - batch.sourceOrigin.x, y), background.Get(x, y), expected.Get(x, y),
                          BlendEngineName(engine), actual.Get(x, y));
        }
        return text;
    }
    return "";
}

TEST(BlendFastPath, SimdLoopsEqualThePlainLoopOnRandomWords)
{
    std::vector<BlendEngine> fast;
    for (BlendEngine e : orvane_test::AvailableEngines()) {
        if (e != BlendEngine::Plain) fast.push_back(e);
    }
    if (fast.empty()) GTEST_SKIP() << "this processor offers no SIMD engine";

    Words words{0x5EED0F0A57BA7Eu};
    for (const FastCase& fc : kFastCases) {
        uint64_t pairs = 0;
        uint64_t cached = 0;
        uint64_t streamed = 0;
        // 255 small batches: on the faded paths one per alpha 0..254; both
        // 32-bit formats of destination and background; row tails of 0 to 7
        // pixels; the source shifted by 0 to 2 pixels.
        for (int n = 0; n < 255; ++n) {
            Batch batch;
            batch.width = 1021;
            batch.height = 40;
            batch.columns = 1021 - n % 8;
            batch.padding = 4 * (n % 5);
            batch.shift = 4 * (n % 8);
            batch.sourceOrigin = {-(n % 3), 0};
            batch.destinationFormat = n % 2 ? Rgb32 : Argb32Premultiplied;
            batch.backgroundFormat = n / 2 % 2 ? Rgb32 : Argb32Premultiplied;
            batch.alpha = static_cast<uint8_t>(fc.faded ? n : 255);
            const std::string failure = CompareEngines(fc, batch, fast, words);
            ASSERT_EQ(failure, "");
            pairs += static_cast<uint64_t>(batch.height) * batch.columns;
        }
        // Areas of the cached form (two lines a step) and of the large one
        // (streaming stores), the destination starting at each 4-byte step
        // of a 32-byte vector and rows shifting from one alignment to the
        // next, row tails of every length below a step.
        const uint8_t fadedAlphas[] = {0, 1, 127, 128, 200, 254, 99, 33};
        for (const AreaSize size : {AreaSize::Cached, AreaSize::Large}) {
            for (int n = 0; n < 8; ++n) {
                Batch batch;
                batch.width = size == AreaSize::Large ? 1103 : 403;
                batch.height = size == AreaSize::Large ? 980 : 180;
                batch.columns = batch.width - 2 - 4 * n - n % 3;
                batch.padding = 4 * n + 4;
                batch.shift = 4 * n;
                batch.sourceOrigin = {-(n % 2), 0};
                batch.destinationFormat = n % 2 ? Argb32Premultiplied : Rgb32;
                batch.backgroundFormat = n / 2 % 2 ? Argb32Premultiplied : Rgb32;
                batch.alpha = fc.faded ? fadedAlphas[n] : static_cast<uint8_t>(255);
                const int64_t pixels = int64_t{batch.height} * batch.columns;
                ASSERT_EQ(size == AreaSize::Large, pixels >= kLargeAreaPixels);
                ASSERT_GE(pixels, kCachedAreaPixels);
                const std::string failure = CompareEngines(fc, batch, fast, words);
                ASSERT_EQ(failure, "");
                (size == AreaSize::Large ? streamed : cached) += static_cast<uint64_t>(pixels);
            }
        }
        std::printf("%s: %llu pixel pairs (%llu of them in the cached form, %llu streamed) on %zu SIMD engines\n",
                    fc.name, static_cast<unsigned long long>(pairs + cached + streamed),
                    static_cast<unsigned long long>(cached), static_cast<unsigned long long>(streamed), fast.size());
        EXPECT_GE(pairs + cached + streamed, 10000000u);
    }
}

}  // namespace
}  // namespace orvane
