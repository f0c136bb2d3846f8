// The frames the blend benchmarks work on (1920x1080, 32-bit, 64-byte
// aligned) and the memory ceiling they are measured against: a loop that
// reads two frames and writes a third with as little work as possible.
// Shared by the host benchmark and the target timing program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "orvane/image/pixel_view.h"

// The i686 build assumes no SSE2; the ceiling loop is compiled for it alone.
#if defined(__i386__)
#define ORVANE_BENCH_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ORVANE_BENCH_SSE2 __attribute__((target("sse2")))
#endif

namespace orvane::bench {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// One frame of pixels; owns its memory.
class Frame {
public:
    Frame()
    {
        // Over-allocate and align by hand: aligned_alloc is missing from the
        // Windows C runtime.
        raw_ = static_cast<uint8_t*>(std::malloc(kPixels * 4 + 64));
        if (raw_ != nullptr) {
            bits_ = raw_ + (64 - reinterpret_cast<uintptr_t>(raw_) % 64);
            std::memset(bits_, 0, kPixels * 4);
        }
    }
    ~Frame() { std::free(raw_); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    bool ok() const { return bits_ != nullptr; }
    uint8_t* bits() const { return bits_; }
    uint32_t* words() const { return reinterpret_cast<uint32_t*>(bits_); }
    PixelView View(PixelFormat format) const { return {kWidth, kHeight, kWidth * 4, bits_, format}; }

private:
    uint8_t* raw_ = nullptr;
    uint8_t* bits_ = nullptr;
};

// Deterministic pixels: well-formed premultiplied colour with an alpha
// uniform over 0..255 (so block-wise opaque or transparent shortcuts rarely
// apply), or any opaque colour.
inline void FillPremultiplied(Frame& frame, uint32_t seed)
{
    uint32_t x = seed | 1;
    for (int64_t i = 0; i < kPixels; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const uint32_t a = x >> 24;
        const uint32_t r = ((x >> 16) & 0xFF) * a / 255;
        const uint32_t g = ((x >> 8) & 0xFF) * a / 255;
        const uint32_t b = (x & 0xFF) * a / 255;
        frame.words()[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

inline void FillOpaque(Frame& frame, uint32_t seed)
{
    uint32_t x = seed | 1;
    for (int64_t i = 0; i < kPixels; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        frame.words()[i] = x | 0xFF000000u;
    }
}

// The ceiling: destination = source OR background, 16 bytes at a time.
// kStream: with streaming stores, as the blend loops write large areas, so
// the destination is not read into the cache first.
template <bool kStream>
ORVANE_BENCH_SSE2 inline void CopyCeiling(const Frame& source, const Frame& background, Frame& destination)
{
    const __m128i* s = reinterpret_cast<const __m128i*>(source.bits());
    const __m128i* b = reinterpret_cast<const __m128i*>(background.bits());
    __m128i* d = reinterpret_cast<__m128i*>(destination.bits());
    for (int64_t i = 0; i < kPixels / 4; ++i) {
        const __m128i v = _mm_or_si128(_mm_load_si128(s + i), _mm_load_si128(b + i));
        if constexpr (kStream) {
            _mm_stream_si128(d + i, v);
        } else {
            _mm_store_si128(d + i, v);
        }
    }
    if constexpr (kStream) _mm_sfence();
}

}  // namespace orvane::bench
