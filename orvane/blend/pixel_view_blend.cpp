// SPDX-License-Identifier: MIT
// PixelView::Blend: refuses unknown format codes, clips the three views to
// their common area, and runs the one loop the three formats and the alpha
// select, from the table of the fastest engine the processor offers.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "orvane/blend/blend_engine.h"
#include "orvane/blend/blend_simd.h"
#include "orvane/blend/plain_blend_loop.h"
#include "orvane/image/pixel_view.h"
#include "orvane/image/rect.h"

namespace orvane {
namespace {

struct BlendLoops {
    BlendLoop fullStrength;  // alpha 255
    BlendLoop faded;         // alpha below 255
};

// Indexed by the destination's, the source's and the background's format
// code. Destination and background formats 0 and 1 share their loops: the
// alpha byte of neither is read.
constexpr int kFormatCount = 3;
struct BlendLoopTable {
    BlendLoops loops[kFormatCount * kFormatCount * kFormatCount];
};

constexpr int TableIndex(int destination, int source, int background)
{
    return (destination * kFormatCount + source) * kFormatCount + background;
}

// Formats 0 and 1 store the same 32-bit words.
constexpr int Depth(int format)
{
    return format == Rgb565 ? Rgb565 : Rgb32;
}

template <int kIndex>
constexpr BlendLoops PlainLoopsAt()
{
    constexpr int destination = Depth(kIndex / (kFormatCount * kFormatCount));
    constexpr int source = kIndex / kFormatCount % kFormatCount;
    constexpr int background = Depth(kIndex % kFormatCount);
    return {&PlainBlendLoop<destination, source, background, false>,
            &PlainBlendLoop<destination, source, background, true>};
}

template <size_t... kIndex>
constexpr BlendLoopTable MakePlainTable(std::index_sequence<kIndex...>)
{
    return {{PlainLoopsAt<kIndex>()...}};
}

constexpr BlendLoopTable kPlainLoops =
    MakePlainTable(std::make_index_sequence<kFormatCount * kFormatCount * kFormatCount>());

#if ORVANE_BLEND_SIMD
// The plain table with the compositor's three cases (32-bit destination and
// background) replaced by SIMD loops.
constexpr BlendLoopTable WithFastLoops(BlendLoopTable table, BlendLoop premultipliedOver,
                                       BlendLoop premultipliedFaded, BlendLoop opaqueFaded)
{
    for (int destination = 0; destination < 2; ++destination) {
        for (int background = 0; background < 2; ++background) {
            table.loops[TableIndex(destination, Argb32Premultiplied, background)] = {premultipliedOver,
                                                                                     premultipliedFaded};
            table.loops[TableIndex(destination, Rgb32, background)].faded = opaqueFaded;
        }
    }
    return table;
}

constexpr BlendLoopTable kSse2Loops =
    WithFastLoops(kPlainLoops, &Sse2PremultipliedOver, &Sse2PremultipliedFaded, &Sse2OpaqueFaded);
constexpr BlendLoopTable kAvx2Loops =
    WithFastLoops(kPlainLoops, &Avx2PremultipliedOver, &Avx2PremultipliedFaded, &Avx2OpaqueFaded);
#endif

const BlendLoopTable& LoopsOf(BlendEngine engine)
{
#if ORVANE_BLEND_SIMD
    if (engine == BlendEngine::Avx2) return kAvx2Loops;
    if (engine == BlendEngine::Sse2) return kSse2Loops;
#endif
    (void)engine;
    return kPlainLoops;
}

bool KnownFormat(PixelFormat format)
{
    return format == Argb32Premultiplied || format == Rgb32 || format == Rgb565;
}

// origin + extent, held inside int32_t: an origin near the limits of the
// range must clip, not wrap around.
int32_t EdgeAfter(int32_t origin, int32_t extent)
{
    const int64_t edge = static_cast<int64_t>(origin) + extent;
    if (edge > INT32_MAX) return INT32_MAX;
    if (edge < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(edge);
}

Rect PlacedRect(const PixelView& view, const PixelPoint& origin)
{
    return {origin.x, origin.y, EdgeAfter(origin.x, view.width), EdgeAfter(origin.y, view.height)};
}

// The view's pixel at the area's top-left corner; only for a non-empty area,
// whose corner lies inside every view.
uint8_t* FirstPixel(const PixelView& view, const PixelPoint& origin, const Rect& area)
{
    const ptrdiff_t pixelSize = view.format == Rgb565 ? 2 : 4;
    const ptrdiff_t dx = area.left - origin.x;
    const ptrdiff_t dy = area.top - origin.y;
    return view.bits + dy * view.stride + dx * pixelSize;
}

bool RunBlend(const BlendLoopTable& table, const PixelView& destination, const PixelView& source,
              const PixelPoint& sourceOrigin, const PixelView& background, const PixelPoint& backgroundOrigin,
              uint8_t alpha)
{
    const Rect whole = {0, 0, destination.width, destination.height};
    const Rect area = Intersect(
        whole, Intersect(PlacedRect(source, sourceOrigin), PlacedRect(background, backgroundOrigin)));
    const int32_t rows = area.bottom - area.top;
    const int32_t columns = area.right - area.left;
    if (rows == 0 || columns == 0) return true;

    const BlendArea blendArea = {
        FirstPixel(destination, PixelPoint{0, 0}, area),
        FirstPixel(source, sourceOrigin, area),
        FirstPixel(background, backgroundOrigin, area),
        destination.stride,
        source.stride,
        background.stride,
        rows,
        columns,
    };
    const BlendLoops& loops = table.loops[TableIndex(destination.format, source.format, background.format)];
    (alpha == 255 ? loops.fullStrength : loops.faded)(blendArea, alpha);
    return true;
}

}  // namespace

bool BlendEngineAvailable(BlendEngine engine)
{
    switch (engine) {
    case BlendEngine::Plain: return true;
#if ORVANE_BLEND_SIMD
    case BlendEngine::Sse2: {
        static const bool available = CpuHasSse2();
        return available;
    }
    case BlendEngine::Avx2: {
        static const bool available = CpuHasAvx2();
        return available;
    }
#endif
    default: return false;
    }
}

BlendEngine FastestBlendEngine()
{
    if (BlendEngineAvailable(BlendEngine::Avx2)) return BlendEngine::Avx2;
    if (BlendEngineAvailable(BlendEngine::Sse2)) return BlendEngine::Sse2;
    return BlendEngine::Plain;
}

bool BlendWith(BlendEngine engine, const PixelView& destination, const PixelView& source,
               const PixelPoint& sourceOrigin, const PixelView& background,
               const PixelPoint& backgroundOrigin, uint8_t alpha)
{
    if (!KnownFormat(destination.format) || !KnownFormat(source.format) || !KnownFormat(background.format)) {
        return false;
    }
    if (!BlendEngineAvailable(engine)) return false;
    return RunBlend(LoopsOf(engine), destination, source, sourceOrigin, background, backgroundOrigin, alpha);
}

bool PixelView::Blend(const PixelView& source, const PixelPoint& sourceOrigin, const PixelView& background,
                      const PixelPoint& backgroundOrigin, uint8_t alpha) const
{
    return BlendWith(FastestBlendEngine(), *this, source, sourceOrigin, background, backgroundOrigin, alpha);
}

}  // namespace orvane
