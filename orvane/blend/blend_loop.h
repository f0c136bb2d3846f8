// SPDX-License-Identifier: MIT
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

// The SIMD loops take one of three forms by the size of the area:
// - small (below kCachedAreaPixels): its three frames fit the core's own
//   caches; one vector a step, ordinary stores, nothing asked for early.
// - cached (up to kLargeAreaPixels): a window's frames during a drag or an
//   animation (1024x768 is 9 MB for the three), which the core finds in the
//   shared last-level cache, or partly in memory when other work shares that
//   cache. Ordinary stores (the destination is read again soon: it goes to
//   the screen next), two 64-byte lines a step, each line of source and
//   background asked for kCachedPrefetchBytes ahead: the loads of a blend,
//   spread over its arithmetic, keep too few lines in flight to hide the
//   latency of that cache. On 1024x768 frames in a shared, busy cache
//   AVX2 reached 0.74-0.83 of the fastest copy of the traffic where one
//   vector a step gave 0.69-0.73; on frames that fit the second-level cache
//   it costs about 5%. (Where the last-level cache is 8 MiB, a warm copy
//   of 1024x768 frames already runs at memory speed: bench/cache_sweep.)
// - large (kLargeAreaPixels and more): the three frames (12 MB and more)
//   outgrow a typical cache and come from memory. Streaming stores, which
//   save reading each destination line before overwriting it (a quarter of
//   the memory traffic), and source and background prefetched
//   kPrefetchBytes ahead.
constexpr int64_t kCachedAreaPixels = int64_t{1} << 16;
constexpr int64_t kLargeAreaPixels = int64_t{1} << 20;

// How far ahead of the pixels in work the large-area loops prefetch: a page,
// where the processor's own prefetcher, which stays inside a page, does not
// reach. On 1080p frames from memory 4 KB was clearly best of 0.5 to 8 KB.
constexpr uintptr_t kPrefetchBytes = 4096;

// How far ahead the cached-area loop prefetches: on 1024x768 frames 256 to
// 512 bytes did best, 1 KB and 4 KB lost most of the gain.
constexpr uintptr_t kCachedPrefetchBytes = 512;

enum class AreaSize { Small, Cached, Large };

// Which form the SIMD loops take for this area. Streaming stores need
// aligned vectors; a destination whose pixels are not 4-byte aligned can
// never reach that alignment and is written as a cached area.
inline AreaSize AreaSizeOf(const BlendArea& area)
{
    const int64_t pixels = int64_t{area.rows} * area.columns;
    if (pixels < kCachedAreaPixels) return AreaSize::Small;
    if (pixels >= kLargeAreaPixels && reinterpret_cast<uintptr_t>(area.destination) % 4 == 0 &&
        area.destinationStride % 4 == 0) {
        return AreaSize::Large;
    }
    return AreaSize::Cached;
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
