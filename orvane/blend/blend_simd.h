// SPDX-License-Identifier: MIT
// SIMD loops for the three cases the compositor runs, all into a 32-bit
// destination over a 32-bit background:
//   PremultipliedOver   Argb32Premultiplied source, alpha 255
//   PremultipliedFaded  Argb32Premultiplied source, alpha below 255
//   OpaqueFaded         Rgb32 source, alpha below 255
// Each gives exactly the pixels of the plain loop for every input, malformed
// premultiplied pixels included. Call one only after BlendEngineAvailable
// said yes: the i686 build does not assume SSE2.
#pragma once

#include "orvane/blend/blend_loop.h"

namespace orvane {

#if defined(__i386__) || defined(__x86_64__)
#define ORVANE_BLEND_SIMD 1

void Sse2PremultipliedOver(const BlendArea& area, uint8_t alpha);
void Sse2PremultipliedFaded(const BlendArea& area, uint8_t alpha);
void Sse2OpaqueFaded(const BlendArea& area, uint8_t alpha);

void Avx2PremultipliedOver(const BlendArea& area, uint8_t alpha);
void Avx2PremultipliedFaded(const BlendArea& area, uint8_t alpha);
void Avx2OpaqueFaded(const BlendArea& area, uint8_t alpha);

// What the processor offers, asked with cpuid (and xgetbv for AVX state).
bool CpuHasSse2();
bool CpuHasAvx2();
#endif

}  // namespace orvane
