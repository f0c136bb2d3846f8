// SPDX-License-Identifier: MIT
// A pixel view over memory of its own, for the blend tests: rows `stride`
// bytes apart, optional guard bytes before and after the pixels, and pixel
// access by position.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "orvane/image/pixel_view.h"

namespace orvane_test {

using orvane::PixelFormat;
using orvane::PixelView;
using orvane::Rgb565;

inline int32_t PixelSize(PixelFormat format)
{
    return format == Rgb565 ? 2 : 4;
}

// The smallest stride the library would make: the row rounded up to 4 bytes.
inline int32_t PackedStride(PixelFormat format, int32_t width)
{
    return (width * PixelSize(format) + 3) / 4 * 4;
}

struct TestView {
    std::vector<uint8_t> memory;  // guard, height * stride bytes of pixels, guard
    PixelView view;

    TestView(PixelFormat format, int32_t width, int32_t height, int32_t stride, size_t guard = 0,
             uint8_t fill = 0xA5)
        : memory(guard + static_cast<size_t>(height) * static_cast<size_t>(stride) + guard, fill),
          view{width, height, stride, memory.data() + guard, format}
    {
    }
    TestView(PixelFormat format, int32_t width, int32_t height)
        : TestView(format, width, height, PackedStride(format, width))
    {
    }
    TestView(const TestView& other) : memory(other.memory), view(other.view)
    {
        view.bits = memory.data() + (other.view.bits - other.memory.data());
    }
    TestView& operator=(const TestView&) = delete;

    uint8_t* At(int32_t x, int32_t y) const
    {
        return view.bits + static_cast<ptrdiff_t>(y) * view.stride +
               static_cast<ptrdiff_t>(x) * PixelSize(view.format);
    }
    uint32_t Get(int32_t x, int32_t y) const
    {
        if (view.format == Rgb565) {
            uint16_t p;
            std::memcpy(&p, At(x, y), 2);
            return p;
        }
        uint32_t p;
        std::memcpy(&p, At(x, y), 4);
        return p;
    }
    void Set(int32_t x, int32_t y, uint32_t value)
    {
        if (view.format == Rgb565) {
            const uint16_t p = static_cast<uint16_t>(value);
            std::memcpy(At(x, y), &p, 2);
        } else {
            std::memcpy(At(x, y), &value, 4);
        }
    }
};

}  // namespace orvane_test
