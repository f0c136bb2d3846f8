// The frames the blend benchmarks work on (1920x1080, 32-bit, 64-byte
// aligned), how they are put back in memory before each piece of work, and
// the memory ceiling they are measured against: the fastest of the loops
// that read two frames and write a third with as little work as possible.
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

// Puts frames back in memory, out of every cache level, line by line
// (clflush), so that the next piece of work starts as a compositor's 1080p
// frames do. Reading a block "larger than the cache" is not enough here:
// this machine's shared last-level cache kept part of the frames through a
// 64 MB read, which made a copy read about 1.3x faster than from memory and
// favoured whichever frames the previous case had used.
ORVANE_BENCH_TARGET("sse2")
inline void EvictFrame(const Frame& frame)
{
    for (size_t i = 0; i < size_t{kPixels} * 4; i += 64)
        _mm_clflush(frame.bits() + i);
}

template <typename... Frames>
ORVANE_BENCH_TARGET("sse2")
void EvictFromCaches(const Frames&... frames)
{
    (EvictFrame(frames), ...);
    _mm_mfence();  // the flushes are done before the timing starts
}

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
// loop over two inputs and one output can do, in every form that might be
// fastest for this traffic: 16- and 32-byte vectors, ordinary or streaming
// stores (the destination is not read into the cache first), with or without
// prefetching the inputs kPrefetchBytes ahead (which helps a blend, whose
// loads are spread over its arithmetic, and can slow a pure copy). The
// fastest of them is the ceiling.
template <bool kStreaming, bool kPrefetch>
ORVANE_BENCH_TARGET("sse2")
void CopySse2(const Frame& source, const Frame& background, Frame& destination)
{
    const __m128i* s = reinterpret_cast<const __m128i*>(source.bits());
    const __m128i* b = reinterpret_cast<const __m128i*>(background.bits());
    __m128i* d = reinterpret_cast<__m128i*>(destination.bits());
    for (int32_t i = 0; i < kPixels / 4; i += 4) {
        if constexpr (kPrefetch) {
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + kPrefetchBytes, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(b + i) + kPrefetchBytes, _MM_HINT_T0);
        }
        for (int32_t k = i; k < i + 4; ++k) {
            const __m128i v = _mm_or_si128(_mm_load_si128(s + k), _mm_load_si128(b + k));
            if constexpr (kStreaming) {
                _mm_stream_si128(d + k, v);
            } else {
                _mm_store_si128(d + k, v);
            }
        }
    }
    if constexpr (kStreaming) _mm_sfence();
}

template <bool kStreaming, bool kPrefetch>
ORVANE_BENCH_TARGET("avx2")
void CopyAvx2(const Frame& source, const Frame& background, Frame& destination)
{
    const __m256i* s = reinterpret_cast<const __m256i*>(source.bits());
    const __m256i* b = reinterpret_cast<const __m256i*>(background.bits());
    __m256i* d = reinterpret_cast<__m256i*>(destination.bits());
    for (int32_t i = 0; i < kPixels / 8; i += 2) {
        if constexpr (kPrefetch) {
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + kPrefetchBytes, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(b + i) + kPrefetchBytes, _MM_HINT_T0);
        }
        for (int32_t k = i; k < i + 2; ++k) {
            const __m256i v = _mm256_or_si256(_mm256_load_si256(s + k), _mm256_load_si256(b + k));
            if constexpr (kStreaming) {
                _mm256_stream_si256(d + k, v);
            } else {
                _mm256_store_si256(d + k, v);
            }
        }
    }
    if constexpr (kStreaming) _mm_sfence();
}

struct CopyLoop {
    const char* name;
    void (*run)(const Frame& source, const Frame& background, Frame& destination);
    bool streaming;
};

// The copy loops this processor runs.
inline std::vector<CopyLoop> CopyLoops()
{
    std::vector<CopyLoop> loops;
    if (BlendEngineAvailable(BlendEngine::Sse2)) {
        loops.push_back({"sse2", &CopySse2<false, false>, false});
        loops.push_back({"sse2+prefetch", &CopySse2<false, true>, false});
        loops.push_back({"sse2-streaming", &CopySse2<true, false>, true});
        loops.push_back({"sse2-streaming+prefetch", &CopySse2<true, true>, true});
    }
    if (BlendEngineAvailable(BlendEngine::Avx2)) {
        loops.push_back({"avx2", &CopyAvx2<false, false>, false});
        loops.push_back({"avx2+prefetch", &CopyAvx2<false, true>, false});
        loops.push_back({"avx2-streaming", &CopyAvx2<true, false>, true});
        loops.push_back({"avx2-streaming+prefetch", &CopyAvx2<true, true>, true});
    }
    return loops;
}

// The fastest loop of `rates` (pixels per second, in the order of
// CopyLoops()), overall and among those with ordinary stores: the ceiling,
// and the bound for areas too small to stream.
struct Ceiling {
    double rate = 0.0;
    const char* name = "none";
    double ordinaryRate = 0.0;
    const char* ordinaryName = "none";
};

inline Ceiling FastestCopy(const std::vector<CopyLoop>& loops, const std::vector<double>& rates)
{
    Ceiling c;
    for (size_t i = 0; i < loops.size() && i < rates.size(); ++i) {
        if (rates[i] > c.rate) {
            c.rate = rates[i];
            c.name = loops[i].name;
        }
        if (!loops[i].streaming && rates[i] > c.ordinaryRate) {
            c.ordinaryRate = rates[i];
            c.ordinaryName = loops[i].name;
        }
    }
    return c;
}

}  // namespace orvane::bench
