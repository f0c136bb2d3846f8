// SPDX-License-Identifier: MIT
// Processor checks for the SIMD blend loops. The i686 build runs on
// processors without SSE2, so the loops are chosen by what cpuid reports.
#include "orvane/blend/blend_simd.h"

#if ORVANE_BLEND_SIMD

#include <cpuid.h>

namespace orvane {

bool CpuHasSse2()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (edx & bit_SSE2) != 0;
}

bool CpuHasAvx2()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // The processor may know AVX while the system does not save its
    // registers: OSXSAVE says xgetbv works, XCR0 bits 1 and 2 that the
    // system keeps the XMM and YMM state.
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
    unsigned xcr0Low, xcr0High;
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 0x6u) != 0x6u) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & bit_AVX2) != 0;
}

}  // namespace orvane

#endif
