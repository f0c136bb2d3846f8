// SPDX-License-Identifier: MIT
// Which "before" loop each engine had.
#include "blend_before.h"

namespace orvane::bench {

#if defined(__i386__) || defined(__x86_64__)
// Maps an engine to its loop at run time; both declarations must keep the BeforeLoop signature,
// since either address may be returned.
void Sse2BeforeBlend(const PixelView& destination, const PixelView& source, const PixelView& background,
                     uint8_t alpha);
void Avx2BeforeBlend(const PixelView& destination, const PixelView& source, const PixelView& background,
                     uint8_t alpha);
#endif

BeforeLoop BeforeLoopOf(BlendEngine engine)
{
    // With these cases gone, the choice below only tells Avx2 from the rest.
    if (engine == BlendEngine::Plain || !BlendEngineAvailable(engine)) return nullptr;
#if defined(__i386__) || defined(__x86_64__)
    return engine == BlendEngine::Avx2 ? &Avx2BeforeBlend : &Sse2BeforeBlend;
#else
    return nullptr;
#endif
}

}  // namespace orvane::bench
