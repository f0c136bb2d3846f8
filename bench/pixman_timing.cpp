// SPDX-License-Identifier: MIT
// An independent check of the blend benchmark's peer: pixman alone doing the
// Rgb32 faded blend (x8r8g8b8 source through a constant a8 mask of 100, over
// an x8r8g8b8 destination in place), timed with the standard clock in this
// program of its own, no Google Benchmark and no orvane loop, in the blend
// benchmark's two settings:
// - from memory: 1920x1080, source and destination flushed from the caches
//   (clflush) before each composite, one composite per figure;
// - in the cache: 1024x768, one untimed composite first, then composites
//   back to back, kRepeats per figure.
// Medians of many rounds. scripts/bench.sh prints it after the benchmark, so
// that the two pixman figures can be read side by side.
// Usage: pixman_timing [rounds]
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <immintrin.h>

namespace {

constexpr int kRepeats = 8;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Flush(const uint32_t* words, size_t count)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    for (size_t i = 0; i < 4 * count; i += 64) _mm_clflush(bytes + i);
}

// Pixels per second of the faded composite on width x height frames.
double Rate(int width, int height, bool inCache, int rounds)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* source = static_cast<uint32_t*>(std::aligned_alloc(64, 4 * count));
    auto* destination = static_cast<uint32_t*>(std::aligned_alloc(64, 4 * count));
    if (!source || !destination) {
        std::free(source);
        std::free(destination);
        return 0.0;
    }
    uint32_t x = 0x89ABCDE;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        source[i] = x | 0xFF000000u;
        destination[i] = (x * 2654435761u) | 0xFF000000u;
    }
    uint32_t maskBits = 100;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, source, width * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, destination, width * 4);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, 1, 1, &maskBits, 4);
    double rate = 0.0;
    if (src && dst && mask) {
        pixman_image_set_repeat(mask, PIXMAN_REPEAT_NORMAL);
        auto composite = [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, width, height);
        };
        std::vector<double> seconds;
        for (int round = 0; round < rounds; ++round) {
            if (inCache) {
                composite();
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < kRepeats; ++i) composite();
                seconds.push_back(Seconds(start) / kRepeats);
            } else {
                Flush(source, count);
                Flush(destination, count);
                _mm_mfence();
                const auto start = std::chrono::steady_clock::now();
                composite();
                seconds.push_back(Seconds(start));
            }
        }
        rate = static_cast<double>(count) / Median(seconds);
    }
    if (mask) pixman_image_unref(mask);
    if (dst) pixman_image_unref(dst);
    if (src) pixman_image_unref(src);
    std::free(source);
    std::free(destination);
    return rate;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const double memory = Rate(1920, 1080, false, rounds);
    const double cache = Rate(1024, 768, true, rounds);
    if (memory == 0.0 || cache == 0.0) {
        std::fprintf(stderr, "pixman could not make its images\n");
        return 1;
    }
    std::printf("pixman alone, Rgb32 faded (alpha 100), %d rounds, medians, Gpixel/s:\n", rounds);
    std::printf("  from memory (1920x1080): %.3f\n", memory / 1e9);
    std::printf("  in the cache (1024x768): %.3f\n", cache / 1e9);
    return 0;
}
