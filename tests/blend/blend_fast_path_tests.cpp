// The SIMD loops against the plain loop, the reference, on fully random words
// (so most premultiplied pixels are malformed and carry between lanes), for
// every alpha of each path, both 32-bit formats of destination and
// background, and rows of every tail length.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engines.h"
#include "orvane/blend/blend_engine.h"
#include "test_view.h"

namespace orvane {
namespace {

using test::EngineName;
using test::TestView;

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

constexpr int32_t kWidth = 1021;
constexpr int32_t kHeight = 40;
constexpr int kBatches = 255;  // one per alpha 0..254 on the faded paths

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

TEST(BlendFastPath, SimdLoopsEqualThePlainLoopOnRandomWords)
{
    std::vector<BlendEngine> fast;
    for (BlendEngine e : test::AvailableEngines()) {
        if (e != BlendEngine::Plain) fast.push_back(e);
    }
    if (fast.empty()) GTEST_SKIP() << "this processor offers no SIMD engine";

    Words words{0x5EED0F0A57BA7Eu};
    uint64_t pairs[3] = {};
    for (int c = 0; c < 3; ++c) {
        const FastCase& fc = kFastCases[c];
        for (int batch = 0; batch < kBatches; ++batch) {
            const uint8_t alpha = fc.faded ? static_cast<uint8_t>(batch) : 255;
            // Both 32-bit formats of destination and background; every row
            // tail length from 0 to 7; the source shifted by 0 to 2 pixels.
            const PixelFormat destinationFormat = batch % 2 ? Rgb32 : Argb32Premultiplied;
            const PixelFormat backgroundFormat = batch / 2 % 2 ? Rgb32 : Argb32Premultiplied;
            const int32_t columns = kWidth - batch % 8;
            const PixelPoint sourceOrigin = {-(batch % 3), 0};

            TestView source(fc.source, kWidth, kHeight, 4 * kWidth);
            TestView background(backgroundFormat, kWidth, kHeight, 4 * kWidth);
            FillRandom(source, words);
            FillRandom(background, words);
            TestView expected(destinationFormat, columns, kHeight, 4 * kWidth + 12, 16, 0x3C);
            ASSERT_TRUE(BlendWith(BlendEngine::Plain, expected.view, source.view, sourceOrigin,
                                  background.view, {0, 0}, alpha));
            pairs[c] += static_cast<uint64_t>(kHeight) * columns;

            for (BlendEngine engine : fast) {
                TestView actual(destinationFormat, columns, kHeight, 4 * kWidth + 12, 16, 0x3C);
                ASSERT_TRUE(BlendWith(engine, actual.view, source.view, sourceOrigin, background.view,
                                      {0, 0}, alpha));
                if (actual.memory == expected.memory) continue;
                size_t i = 0;
                while (actual.memory[i] == expected.memory[i]) ++i;
                const size_t stride = 4 * kWidth + 12;
                const int32_t y = static_cast<int32_t>((i - 16) / stride);
                const int32_t x = static_cast<int32_t>((i - 16) % stride / 4);
                if (i < 16 || i >= 16 + kHeight * stride || x >= columns) {
                    FAIL() << EngineName(engine) << ", " << fc.name << ", alpha " << int{alpha}
                           << ": wrote outside the area, byte " << i;
                }
                FAIL() << EngineName(engine) << ", " << fc.name << ", alpha " << int{alpha}
                       << ": first difference at (" << x << ", " << y << ")" << std::hex << ", source 0x"
                       << source.Get(x - sourceOrigin.x, y) << ", background 0x" << background.Get(x, y)
                       << ": plain 0x" << expected.Get(x, y) << ", " << EngineName(engine) << " 0x"
                       << actual.Get(x, y);
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        std::printf("%s: %llu pixel pairs on %zu SIMD engines\n", kFastCases[c].name,
                    static_cast<unsigned long long>(pairs[c]), fast.size());
        EXPECT_GE(pairs[c], 10000000u);
    }
}

}  // namespace
}  // namespace orvane
