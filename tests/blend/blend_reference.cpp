// SPDX-License-Identifier: MIT
#include "blend_reference.h"

#include <cstdint>
#include <cstring>

namespace orvane_test {
namespace {

using namespace orvane;

// Computes the expected result of a blend one pixel at a time, with each channel held as its own
// 64-bit number. ReferenceBlend walks the destination, skips pixels that either input does not
// cover, and hands the raw words to ReferencePixel, which unpacks them, mixes or copies the
// channels and packs the result. Skipped pixels keep their old bytes.
struct Channels {
    uint64_t red;
    uint64_t green;
    uint64_t blue;
};

Channels FromPixel32(uint32_t p)
{
    return {(p >> 16) % 256, (p >> 8) % 256, p % 256};
}

// 5-6-5 fields scaled to the top of their byte: red and blue times 8, green times 4.
Channels FromPixel565(uint32_t p)
{
    return {(p >> 11) % 32 * 8, (p >> 5) % 64 * 4, p % 32 * 8};
}

uint32_t ToColourWord(const Channels& c)
{
    return static_cast<uint32_t>(c.red * 65536 + c.green * 256 + c.blue);
}

// Division truncates and never rounds up: 255, 128, 64 become fields 31, 32, 8, which is 0xFC08.
uint32_t ToPixel565(const Channels& c)
{
    return static_cast<uint32_t>(c.red / 8 * 2048 + c.green / 4 * 32 + c.blue / 8);
}

// Each channel (b * wb + s * ws) / 256, and only its low 8 bits kept. Red and
// blue are computed in one 32-bit word by the library: blue's sum sits in the
// low 16 bits, so the part of it from 65536 up is added to red's sum.
Channels Mix(const Channels& s, const Channels& b, uint64_t ws, uint64_t wb)
{
    // Blue comes first because red needs its carry. A well-formed premultiplied pixel never
    // carries: with colour at most A, the sum is at most 256 * A + 255 * (256 - A) = 65280 + A.
    const uint64_t blueSum = b.blue * wb + s.blue * ws;
    const uint64_t greenSum = b.green * wb + s.green * ws;
    const uint64_t redSum = b.red * wb + s.red * ws + blueSum / 65536;
    // Sums wrap instead of clamping: 255 over 255 with both weights 256 gives 510, kept as 254.
    return {redSum / 256 % 256, greenSum / 256 % 256, blueSum / 256 % 256};
}

bool Known(PixelFormat f)
{
    return f == Argb32Premultiplied || f == Rgb32 || f == Rgb565;
}

// Any format other than Rgb565 counts as 4 bytes, so formats must pass Known first.
int64_t PixelBytes(PixelFormat f)
{
    return f == Rgb565 ? 2 : 4;
}

uint32_t Read(const PixelView& v, int64_t x, int64_t y)
{
    const uint8_t* at = v.bits + y * v.stride + x * PixelBytes(v.format);
    if (v.format == Rgb565) {
        uint16_t p;
        std::memcpy(&p, at, 2);
        return p;
    }
    uint32_t p;
    std::memcpy(&p, at, 4);
    return p;
}

void Write(const PixelView& v, int64_t x, int64_t y, uint32_t value)
{
    uint8_t* at = v.bits + y * v.stride + x * PixelBytes(v.format);
    if (v.format == Rgb565) {
        const uint16_t p = static_cast<uint16_t>(value);
        std::memcpy(at, &p, 2);
    } else {
        std::memcpy(at, &value, 4);
    }
}

// The ends are exclusive and computed in 64 bits, since an origin near INT32_MAX plus the width
// would overflow 32.
bool Covers(const PixelView& v, const PixelPoint& origin, int64_t x, int64_t y)
{
    return x >= origin.x && x < int64_t{origin.x} + v.width && y >= origin.y &&
           y < int64_t{origin.y} + v.height;
}

}  // namespace

uint32_t ReferencePixel(PixelFormat destination, PixelFormat source, PixelFormat background, uint32_t s,
                        uint32_t b, uint8_t alpha)
{
    const Channels sc = source == Rgb565 ? FromPixel565(s) : FromPixel32(s);
    const Channels bc = background == Rgb565 ? FromPixel565(b) : FromPixel32(b);
    const uint64_t sourceAlpha = s / 16777216;
    Channels out;
    // Full strength needs its own case: the faded weights would give the background 255 - A, so a
    // fully transparent source would darken white from 255 to 254.
    if (source == Argb32Premultiplied && alpha == 255) {
        out = Mix(sc, bc, 256, 256 - sourceAlpha);
    } else if (source == Argb32Premultiplied) {
        // With source alpha 200 and alpha 99, 200 * 100 / 256 gives 78, so the weights are 100 and
        // 177.
        const uint64_t scaledAlpha = sourceAlpha * (alpha + 1) / 256;
        out = Mix(sc, bc, alpha + 1, 255 - scaledAlpha);
    } else if (alpha == 255) {
        if (source == Rgb565 && destination == Rgb565) return s;
        out = sc;
    } else {
        // The weights add up to 256, so equal source and background colours come out unchanged.
        out = Mix(sc, bc, alpha + 1, 255 - alpha);
    }
    return destination == Rgb565 ? ToPixel565(out) : ToColourWord(out);
}

bool ReferenceBlend(const PixelView& destination, const PixelView& source, const PixelPoint& sourceOrigin,
                    const PixelView& background, const PixelPoint& backgroundOrigin, uint8_t alpha)
{
    if (!Known(destination.format) || !Known(source.format) || !Known(background.format)) {
        return false;
    }
    for (int64_t y = 0; y < destination.height; ++y) {
        for (int64_t x = 0; x < destination.width; ++x) {
            if (!Covers(source, sourceOrigin, x, y) || !Covers(background, backgroundOrigin, x, y)) {
                continue;
            }
            // Destination coordinates become the view's own: with origin x -3, destination column
            // 0 reads source column 3.
            const uint32_t s = Read(source, x - sourceOrigin.x, y - sourceOrigin.y);
            const uint32_t b = Read(background, x - backgroundOrigin.x, y - backgroundOrigin.y);
            Write(destination, x, y,
                  ReferencePixel(destination.format, source.format, background.format, s, b, alpha));
        }
    }
    return true;
}

}  // namespace orvane_test
