#include "shape_seams.h"

#include <cstdlib>
#include <cstring>

namespace shape_test {
namespace {

HeapSeam* activeHeap = nullptr;
ExtCreateRegionSeam* activeRegion = nullptr;

using MallocFunction = void* (*)(size_t);
using ReallocFunction = void* (*)(void*, size_t);
using FreeFunction = void (*)(void*);
using ExtCreateRegionFunction = HRGN(WINAPI*)(const XFORM*, DWORD, const RGNDATA*);

HMODULE ThisProgram() { return GetModuleHandleA(nullptr); }

}  // namespace

HeapSeam::HeapSeam()
    : malloc_(ThisProgram(), "msvcrt.dll", "malloc", reinterpret_cast<void*>(&HeapSeam::Malloc)),
      realloc_(ThisProgram(), "msvcrt.dll", "realloc", reinterpret_cast<void*>(&HeapSeam::Realloc)),
      free_(ThisProgram(), "msvcrt.dll", "free", reinterpret_cast<void*>(&HeapSeam::Free))
{
    activeHeap = this;
}

HeapSeam::~HeapSeam()
{
    activeHeap = nullptr;
}

bool HeapSeam::applied() const
{
    return malloc_.applied() && realloc_.applied() && free_.applied();
}

void* HeapSeam::Malloc(size_t size)
{
    HeapSeam& seam = *activeHeap;
    ++seam.mallocs;
    if (!seam.Allow()) return nullptr;
    void* block = reinterpret_cast<MallocFunction>(seam.malloc_.original())(size);
    if (block) ++seam.held;
    return block;
}

void* HeapSeam::Realloc(void* block, size_t size)
{
    HeapSeam& seam = *activeHeap;
    ++seam.reallocs;
    if (!seam.Allow()) return nullptr;
    void* moved = reinterpret_cast<ReallocFunction>(seam.realloc_.original())(block, size);
    if (moved && !block) ++seam.held;
    return moved;
}

void HeapSeam::Free(void* block)
{
    HeapSeam& seam = *activeHeap;
    if (block) --seam.held;
    reinterpret_cast<FreeFunction>(seam.free_.original())(block);
}

ExtCreateRegionSeam::ExtCreateRegionSeam()
    : patch_(ThisProgram(), "gdi32.dll", "ExtCreateRegion", reinterpret_cast<void*>(&ExtCreateRegionSeam::Replacement))
{
    std::memset(block, 0, sizeof block);
    activeRegion = this;
}

ExtCreateRegionSeam::~ExtCreateRegionSeam()
{
    activeRegion = nullptr;
}

HRGN WINAPI ExtCreateRegionSeam::Replacement(const XFORM* xform, DWORD size, const RGNDATA* data)
{
    ExtCreateRegionSeam& seam = *activeRegion;
    ++seam.calls;
    seam.xform = xform;
    seam.size = size;
    std::memcpy(seam.block, data, size < sizeof seam.block ? size : sizeof seam.block);
    if (seam.fail) return nullptr;
    return reinterpret_cast<ExtCreateRegionFunction>(seam.patch_.original())(xform, size, data);
}

}  // namespace shape_test
