// The frames the blend benchmarks work on (1920x1080, 32-bit, 64-byte
// aligned) and the memory ceiling they are measured against: a loop that
// reads two frames and writes a third with as little work as possible.
// Shared by the host benchmark and the target timing program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "orvane/blend/blend_engine.h"
#include "orvane/blend/blend_loop.h"
#include "orvane/image/pixel_view.h"

// The i686 build assumes no SSE2; the copy loops carry their instruction set.
#if defined(__i386__)
#define ORVANE_BENCH_TARGET(isa) __attribute__((target(isa), force_align_arg_pointer))
#else
#define ORVANE_BENCH_TARGET(isa) __attribute__((target(isa)))
#endif

namespace orvane::bench {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kPixels = kWidth * kHeight;  // a multiple of 16: the copy loops take whole lines

// One frame of pixels; owns its memory.
class Frame {
public:
    Frame()
    {
        // Over-allocate and align by hand: aligned_alloc is missing from the
        // Windows C runtime.
        raw_ = static_cast<uint8_t*>(std::malloc(size_t{kPixels} * 4 + 64));
        if (raw_ != nullptr) {
            bits_ = raw_ + (64 - reinterpret_cast<uintptr_t>(raw_) % 64);
            std::memset(bits_, 0, size_t{kPixels} * 4);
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

// Reads a block larger than any last-level cache, one word per line, so that
// the next frame's work starts with its frames in memory, not in the cache,
// as a compositor's 1080p frames are; dirty lines of the previous work are
// written back here, outside the timing.
class CacheFlusher {
public:
    static constexpr size_t kBytes = size_t{64} << 20;

    CacheFlusher() : block_(static_cast<uint8_t*>(std::malloc(kBytes)))
    {
        if (block_ != nullptr) std::memset(block_, 1, kBytes);
    }
    ~CacheFlusher() { std::free(block_); }
    CacheFlusher(const CacheFlusher&) = delete;
    CacheFlusher& operator=(const CacheFlusher&) = delete;

    bool ok() const { return block_ != nullptr; }
    uint32_t Flush()
    {
        uint32_t sum = 0;
        for (size_t i = 0; i < kBytes; i += 64)
            sum += block_[i];
        block_[sum % kBytes] ^= 1;  // keeps the reads
        return sum;
    }

private:
    uint8_t* block_;
};

// Deterministic pixels: well-formed premultiplied colour with an alpha
// uniform over 0..255 (so block-wise opaque or transparent shortcuts rarely
// apply), or any opaque colour.
inline void FillPremultiplied(Frame& frame, uint32_t seed)
{
    uint32_t x = seed | 1;
    for (int32_t i = 0; i < kPixels; ++i) {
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
    for (int32_t i = 0; i < kPixels; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        frame.words()[i] = x | 0xFF000000u;
    }
}

// The ceiling: destination = source OR background, as little work as a
// loop over two inputs and one output can do. With 16- and 32-byte vectors,
// with ordinary stores, and with what the blend loops do for large areas:
// streaming stores (the destination is not read into the cache first) and
// prefetching the inputs kPrefetchBytes ahead. The fastest is the ceiling.
template <bool kLarge>
ORVANE_BENCH_TARGET("sse2")
void CopySse2(const Frame& source, const Frame& background, Frame& destination)
{
    const __m128i* s = reinterpret_cast<const __m128i*>(source.bits());
    const __m128i* b = reinterpret_cast<const __m128i*>(background.bits());
    __m128i* d = reinterpret_cast<__m128i*>(destination.bits());
    for (int32_t i = 0; i < kPixels / 4; i += 4) {
        if constexpr (kLarge) {
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + kPrefetchBytes, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(b + i) + kPrefetchBytes, _MM_HINT_T0);
        }
        for (int32_t k = i; k < i + 4; ++k) {
            const __m128i v = _mm_or_si128(_mm_load_si128(s + k), _mm_load_si128(b + k));
            if constexpr (kLarge) {
                _mm_stream_si128(d + k, v);
            } else {
                _mm_store_si128(d + k, v);
            }
        }
    }
    if constexpr (kLarge) _mm_sfence();
}

template <bool kLarge>
ORVANE_BENCH_TARGET("avx2")
void CopyAvx2(const Frame& source, const Frame& background, Frame& destination)
{
    const __m256i* s = reinterpret_cast<const __m256i*>(source.bits());
    const __m256i* b = reinterpret_cast<const __m256i*>(background.bits());
    __m256i* d = reinterpret_cast<__m256i*>(destination.bits());
    for (int32_t i = 0; i < kPixels / 8; i += 2) {
        if constexpr (kLarge) {
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + kPrefetchBytes, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(b + i) + kPrefetchBytes, _MM_HINT_T0);
        }
        for (int32_t k = i; k < i + 2; ++k) {
            const __m256i v = _mm256_or_si256(_mm256_load_si256(s + k), _mm256_load_si256(b + k));
            if constexpr (kLarge) {
                _mm256_stream_si256(d + k, v);
            } else {
                _mm256_store_si256(d + k, v);
            }
        }
    }
    if constexpr (kLarge) _mm_sfence();
}

struct CopyLoop {
    const char* name;
    void (*run)(const Frame& source, const Frame& background, Frame& destination);
};

// The copy loops this processor runs.
inline std::vector<CopyLoop> CopyLoops()
{
    std::vector<CopyLoop> loops;
    if (BlendEngineAvailable(BlendEngine::Sse2)) {
        loops.push_back({"sse2", &CopySse2<false>});
        loops.push_back({"sse2-streaming+prefetch", &CopySse2<true>});
    }
    if (BlendEngineAvailable(BlendEngine::Avx2)) {
        loops.push_back({"avx2", &CopyAvx2<false>});
        loops.push_back({"avx2-streaming+prefetch", &CopyAvx2<true>});
    }
    return loops;
}

}  // namespace orvane::bench
