// What a blend loop is given: the clipped area as first pixel addresses and
// strides, and the constant alpha. Shared by the plain loops and the SIMD
// loops. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvane {

// The overlap of destination, source and background, already clipped: each
// address is the area's top-left pixel in its view; rows and columns > 0.
struct BlendArea {
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* background;
    ptrdiff_t destinationStride;
    ptrdiff_t sourceStride;
    ptrdiff_t backgroundStride;
    int32_t rows;
    int32_t columns;
};

// One loop: walks every row and pixel of the area with one operation.
using BlendLoop = void (*)(const BlendArea& area, uint8_t alpha);

// From this many pixels on, the SIMD loops treat an area as coming from
// memory: the three frames of such a blend (12 MB and more) outgrow a typical
// cache. They write it with streaming stores, which save reading each
// destination line before overwriting it (a quarter of the memory traffic),
// and prefetch source and background, since the loads of a blend, spread
// over its arithmetic, keep too few lines in flight to cover the memory's
// latency. Smaller areas, likely still in the cache and read again soon, are
// written as usual.
constexpr int64_t kLargeAreaPixels = int64_t{1} << 20;

// How far ahead of the pixels in work the large-area loops prefetch: a page,
// where the processor's own prefetcher, which stays inside a page, does not
// reach. On 1080p frames from memory 4 KB was clearly best of 0.5 to 8 KB.
constexpr uintptr_t kPrefetchBytes = 4096;

// Whether the SIMD loops stream and prefetch this area. Streaming stores need
// aligned vectors; a destination whose pixels are not 4-byte aligned can
// never reach that alignment and is written as usual.
inline bool IsLargeArea(const BlendArea& area)
{
    return int64_t{area.rows} * area.columns >= kLargeAreaPixels &&
           reinterpret_cast<uintptr_t>(area.destination) % 4 == 0 && area.destinationStride % 4 == 0;
}

// Pixel memory is addressed in bytes; these read and write one pixel without
// assuming its alignment.
template <typename Word>
inline Word LoadPixel(const uint8_t* at)
{
    Word w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

template <typename Word>
inline void StorePixel(uint8_t* at, Word w)
{
    std::memcpy(at, &w, sizeof w);
}

// Pixels [from, to) of one 32-bit row through Operation::Plain, the plain
// formula: the heads and tails of rows in the SIMD loops, whose operations
// carry their scalar form beside the vector one.
template <typename Operation>
inline void PlainPixels(uint8_t* d, const uint8_t* s, const uint8_t* b, int32_t from, int32_t to,
                        uint8_t alpha)
{
    for (int32_t column = from; column < to; ++column) {
        const uint32_t source = LoadPixel<uint32_t>(s + 4 * column);
        const uint32_t background = LoadPixel<uint32_t>(b + 4 * column);
        StorePixel(d + 4 * column, Operation::Plain(source, background, alpha));
    }
}

}  // namespace orvane
