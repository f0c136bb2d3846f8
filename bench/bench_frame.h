// SPDX-License-Identifier: MIT
// The frames the blend benchmarks work on (32-bit, 64-byte aligned), in two
// sizes: 1920x1080, a compositor's frames, which come from memory, and
// 1024x768, a window's frames during a drag or an animation, which stay in
// the cache from one frame to the next. How they are put back in memory
// before each piece of work, and the ceilings they are measured against:
// the fastest of the loops that read two frames and write a third with as
// little work as possible, from memory and in the cache.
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

struct FrameSize {
    int32_t width;
    int32_t height;
    constexpr int32_t pixels() const { return width * height; }
};

// Both sizes hold a multiple of 64 pixels: the copy loops take whole blocks.
constexpr FrameSize kFromMemory = {1920, 1080};
constexpr FrameSize kInCache = {1024, 768};

// One frame of pixels; owns its memory.
class Frame {
public:
    explicit Frame(FrameSize size) : size_(size)
    {
        // Over-allocate and align by hand: aligned_alloc is missing from the
        // Windows C runtime.
        raw_ = static_cast<uint8_t*>(std::malloc(bytes() + 64));
        if (raw_ != nullptr) {
            bits_ = raw_ + (64 - reinterpret_cast<uintptr_t>(raw_) % 64);
            std::memset(bits_, 0, bytes());
        }
    }
    ~Frame() { std::free(raw_); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    bool ok() const { return bits_ != nullptr; }
    FrameSize size() const { return size_; }
    int32_t pixels() const { return size_.pixels(); }
    size_t bytes() const { return size_t{4} * static_cast<size_t>(pixels()); }
    uint8_t* bits() const { return bits_; }
    uint32_t* words() const { return reinterpret_cast<uint32_t*>(bits_); }
    PixelView View(PixelFormat format) const { return {size_.width, size_.height, size_.width * 4, bits_, format}; }

private:
    FrameSize size_;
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
    for (size_t i = 0; i < frame.bytes(); i += 64)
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
// The three blends the timing programs measure, and the frames they work on.
struct BlendCase {
    const char* name;
    const char* title;
    PixelFormat sourceFormat;
    uint8_t alpha;
};

inline constexpr BlendCase kBlendCases[] = {
    {"over", "premultiplied over Rgb32, alpha 255", Argb32Premultiplied, 255},
    {"faded", "premultiplied faded, alpha 100", Argb32Premultiplied, 100},
    {"opaque", "Rgb32 faded, alpha 100", Rgb32, 100},
};
constexpr size_t kBlendCaseCount = sizeof kBlendCases / sizeof kBlendCases[0];

struct BlendFrames {
    explicit BlendFrames(FrameSize size) : premultiplied(size), opaque(size), background(size), destination(size) {}
    bool ok() const { return premultiplied.ok() && opaque.ok() && background.ok() && destination.ok(); }
    Frame premultiplied;  // Argb32Premultiplied source
    Frame opaque;         // Rgb32 source
    Frame background;
    Frame destination;
};

inline void FillPremultiplied(Frame& frame, uint32_t seed)
{
    uint32_t x = seed | 1;
    for (int32_t i = 0; i < frame.pixels(); ++i) {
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
    for (int32_t i = 0; i < frame.pixels(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        frame.words()[i] = x | 0xFF000000u;
    }
}

// The ceilings: destination = source OR background, as little work as a
// loop over two inputs and one output can do, in every form that might be
// fastest for this traffic:
// - 16- and 32-byte vectors, a 64-byte line a step, with ordinary or
//   streaming stores (the destination is not read into the cache first, but
//   leaves it), and with or without prefetching the inputs kAhead bytes
//   ahead (which helps a blend from memory, whose loads are spread over its
//   arithmetic, and can slow a pure copy): kPrefetchBytes, and for SSE2 also
//   kCachedPrefetchBytes;
// - 32-byte vectors, two lines a step (fewer loop steps per byte), also with
//   the cached-area blends' prefetch (kCachedPrefetchBytes ahead);
// - the string copy (rep movsd) and the C library's memcpy of each source
//   row, each followed by a read of the background row while the copy is
//   still in the first-level cache: the same bytes read and written.
// The fastest of them is the ceiling; which one that is differs from memory
// to the cache.
template <bool kStreaming, uintptr_t kAhead>
ORVANE_BENCH_TARGET("sse2")
void CopySse2(const Frame& source, const Frame& background, Frame& destination)
{
    const __m128i* s = reinterpret_cast<const __m128i*>(source.bits());
    const __m128i* b = reinterpret_cast<const __m128i*>(background.bits());
    __m128i* d = reinterpret_cast<__m128i*>(destination.bits());
    for (int32_t i = 0; i < destination.pixels() / 4; i += 4) {
        if constexpr (kAhead != 0) {
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + kAhead, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(b + i) + kAhead, _MM_HINT_T0);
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

// kLines 64-byte lines a step.
template <bool kStreaming, uintptr_t kAhead, int32_t kLines = 1>
ORVANE_BENCH_TARGET("avx2")
void CopyAvx2(const Frame& source, const Frame& background, Frame& destination)
{
    const __m256i* s = reinterpret_cast<const __m256i*>(source.bits());
    const __m256i* b = reinterpret_cast<const __m256i*>(background.bits());
    __m256i* d = reinterpret_cast<__m256i*>(destination.bits());
    for (int32_t i = 0; i < destination.pixels() / 8; i += 2 * kLines) {
        if constexpr (kAhead != 0) {
            for (int32_t line = 0; line < kLines; ++line) {
                _mm_prefetch(reinterpret_cast<const char*>(s + i + 2 * line) + kAhead, _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(b + i + 2 * line) + kAhead, _MM_HINT_T0);
            }
        }
        for (int32_t k = i; k < i + 2 * kLines; ++k) {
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

// Reads `bytes` (a multiple of 64) at `row` and returns their OR, so that
// the reads cannot be left out.
ORVANE_BENCH_TARGET("sse2")
inline uint32_t ReadRow(const uint8_t* row, size_t bytes)
{
    const __m128i* p = reinterpret_cast<const __m128i*>(row);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i < bytes / 16; i += 4) {
        a = _mm_or_si128(a, _mm_or_si128(_mm_load_si128(p + i), _mm_load_si128(p + i + 1)));
        c = _mm_or_si128(c, _mm_or_si128(_mm_load_si128(p + i + 2), _mm_load_si128(p + i + 3)));
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(a, c)));
}

inline void StringCopy(uint8_t* to, const uint8_t* from, size_t words)
{
    asm volatile("rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
}

template <bool kStringCopy>
void RowCopies(const Frame& source, const Frame& background, Frame& destination)
{
    const size_t rowBytes = size_t{4} * static_cast<size_t>(destination.size().width);
    uint32_t seen = 0;
    for (int32_t y = 0; y < destination.size().height; ++y) {
        const size_t at = static_cast<size_t>(y) * rowBytes;
        if constexpr (kStringCopy) {
            StringCopy(destination.bits() + at, source.bits() + at, rowBytes / 4);
        } else {
            std::memcpy(destination.bits() + at, source.bits() + at, rowBytes);
        }
        seen |= ReadRow(background.bits() + at, rowBytes);
    }
    // Into a pixel the copy wrote, so that the background's reads stay.
    destination.words()[0] |= seen & 1u;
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
        loops.push_back({"sse2", &CopySse2<false, 0>, false});
        loops.push_back({"sse2+prefetch", &CopySse2<false, kPrefetchBytes>, false});
        loops.push_back({"sse2-streaming", &CopySse2<true, 0>, true});
        loops.push_back({"sse2-streaming+prefetch", &CopySse2<true, kPrefetchBytes>, true});
        loops.push_back({"sse2+prefetch-512", &CopySse2<false, kCachedPrefetchBytes>, false});
        loops.push_back({"rep-movsd+read", &RowCopies<true>, false});
        loops.push_back({"memcpy+read", &RowCopies<false>, false});
    }
    if (BlendEngineAvailable(BlendEngine::Avx2)) {
        loops.push_back({"avx2", &CopyAvx2<false, 0>, false});
        loops.push_back({"avx2+prefetch", &CopyAvx2<false, kPrefetchBytes>, false});
        loops.push_back({"avx2-streaming", &CopyAvx2<true, 0>, true});
        loops.push_back({"avx2-streaming+prefetch", &CopyAvx2<true, kPrefetchBytes>, true});
        loops.push_back({"avx2-2-lines", &CopyAvx2<false, 0, 2>, false});
        loops.push_back({"avx2-2-lines-streaming", &CopyAvx2<true, 0, 2>, true});
        loops.push_back({"avx2-2-lines+prefetch-512", &CopyAvx2<false, kCachedPrefetchBytes, 2>, false});
    }
    return loops;
}

// The fastest loop of `rates` (pixels per second, in the order of
// CopyLoops()), overall and among those with ordinary stores.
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
