// SPDX-License-Identifier: MIT
// Test images for the region tests: 32-bit pixels over memory exactly as
// large as the rows need (so a read past the last pixel of the last row is
// caught by the sanitizers), rows `stride` bytes apart (negative: the rows
// lie bottom-up in memory), the bytes between rows filled with noise. Plus
// the visibility rules written plainly, and random shapes from a seed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "orvane/image/pixel_view.h"
#include "orvane/image/rect.h"
#include "tests/support/split_mix.h"

namespace orvane_test {

using Random = SplitMix;

class TestImage {
public:
    TestImage(int32_t width, int32_t height, int32_t stride, orvane::PixelFormat format, Random* noise)
    {
        const size_t rowDistance = static_cast<size_t>(std::abs(stride));
        const size_t size = width > 0 && height > 0 ? (height - 1) * rowDistance + 4 * static_cast<size_t>(width) : 1;
        memory_.resize(size);
        for (uint8_t& byte : memory_) byte = static_cast<uint8_t>(noise->Word());
        uint8_t* bits = memory_.data();
        if (stride < 0 && height > 0) bits += (height - 1) * rowDistance;
        view_ = orvane::PixelView{width, height, stride, bits, format};
    }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    const orvane::PixelView& view() const { return view_; }
    orvane::PixelView& view() { return view_; }

    void Set(int32_t x, int32_t y, uint32_t pixel) { std::memcpy(At(x, y), &pixel, 4); }
    uint32_t Get(int32_t x, int32_t y) const
    {
        uint32_t pixel;
        std::memcpy(&pixel, At(x, y), 4);
        return pixel;
    }

private:
    uint8_t* At(int32_t x, int32_t y) const
    {
        return view_.bits + static_cast<ptrdiff_t>(y) * view_.stride + 4 * static_cast<ptrdiff_t>(x);
    }

    std::vector<uint8_t> memory_;
    orvane::PixelView view_;
};

// Which builder's rule: kAlpha keeps alpha bytes not 0; kColorKey keeps
// colours unequal to `key`, a COLORREF 0x00BBGGRR (top byte ignored).
struct Rule {
    bool colorKey;
    uint32_t key;

    bool Visible(uint32_t pixel) const
    {
        if (!colorKey) return (pixel >> 24) != 0;
        const uint32_t blue = pixel & 0xFF, green = (pixel >> 8) & 0xFF, red = (pixel >> 16) & 0xFF;
        return !(red == (key & 0xFF) && green == ((key >> 8) & 0xFF) && blue == ((key >> 16) & 0xFF));
    }
};

// The runs of visible pixels, row by row and left to right, found the slow way.
inline std::vector<orvane::Rect> ReferenceRuns(const TestImage& image, const Rule& rule)
{
    std::vector<orvane::Rect> runs;
    for (int32_t y = 0; y < image.view().height; ++y) {
        bool inRun = false;
        for (int32_t x = 0; x < image.view().width; ++x) {
            const bool visible = rule.Visible(image.Get(x, y));
            if (visible && inRun) runs.back().right = x + 1;
            if (visible && !inRun) runs.push_back(orvane::Rect{x, y, x + 1, y + 1});
            inRun = visible;
        }
    }
    return runs;
}

// A pixel the rule shows (or hides), with noise in every byte that does not
// decide, and near misses of the key.
inline uint32_t MakePixel(Random* random, const Rule& rule, bool visible)
{
    const uint32_t noise = random->Word();
    if (!rule.colorKey) {
        if (!visible) return noise & 0x00FFFFFF;
        const uint32_t alpha = random->Below(4) == 0 ? 1 : 1 + random->Below(255);
        return (alpha << 24) | (noise & 0x00FFFFFF);
    }
    const uint32_t key = ((rule.key & 0xFF) << 16) | (rule.key & 0xFF00) | ((rule.key >> 16) & 0xFF);
    if (!visible) return (noise & 0xFF000000) | key;
    uint32_t colour = random->Below(2) ? key ^ (1u << random->Below(24)) : noise & 0x00FFFFFF;
    if (colour == key) colour ^= 1;
    return (noise & 0xFF000000) | colour;
}

// Fills the image with runs: each pixel changes visibility with
// probability `flipPercent`/100 (high values give alternating pixels).
inline void FillRandomShape(TestImage* image, Random* random, const Rule& rule, uint32_t flipPercent)
{
    bool visible = random->Below(2) != 0;
    for (int32_t y = 0; y < image->view().height; ++y)
        for (int32_t x = 0; x < image->view().width; ++x) {
            if (random->Below(100) < flipPercent) visible = !visible;
            image->Set(x, y, MakePixel(random, rule, visible));
        }
}

// A random rule: alpha, or a random key whose top byte is sometimes set.
inline Rule RandomRule(Random* random)
{
    if (random->Below(2) == 0) return Rule{false, 0};
    uint32_t key = random->Word() & 0x00FFFFFF;
    if (random->Below(4) == 0) key = 0x00FFFFFF;
    if (random->Below(2) == 0) key |= random->Word() & 0xFF000000;
    return Rule{true, key};
}

}  // namespace orvane_test
