/*
 * Diverts heap, GDI and USER imports of the running program to static functions that count or
 * record the calls and normally pass them on to the original. Such a function has the system's
 * signature and gets no object, so each constructor publishes its seam in a file-level pointer,
 * where the replacement looks it up. The pointer holds one seam per kind and is cleared by the
 * destructor, so two of a kind must not overlap.
 */
#include "shape_seams.h"

#include <cstdlib>
#include <cstring>

namespace shape_test {
namespace {

HeapSeam* activeHeap = nullptr;
ExtCreateRegionSeam* activeRegion = nullptr;
CombineRgnSeam* activeCombine = nullptr;
RepaintSeam* activeRepaint = nullptr;

using MallocFunction = void* (*)(size_t);
using ReallocFunction = void* (*)(void*, size_t);
using FreeFunction = void (*)(void*);
using ExtCreateRegionFunction = HRGN(WINAPI*)(const XFORM*, DWORD, const RGNDATA*);
using CombineRgnFunction = int(WINAPI*)(HRGN, HRGN, HRGN, int);
using RedrawWindowFunction = BOOL(WINAPI*)(HWND, const RECT*, HRGN, UINT);
using UpdateWindowFunction = BOOL(WINAPI*)(HWND);

// A null name yields the module of the executable itself, so the imports patched are the program's
// own and not those of a DLL it loads.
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
    // `held` balances only when all three are diverted: a missed free, for one, would leave it too
    // high.
    return malloc_.applied() && realloc_.applied() && free_.applied();
}

void* HeapSeam::Malloc(size_t size)
{
    HeapSeam& seam = *activeHeap;
    ++seam.mallocs;
    // Allow compares the totals with this call already counted. After FailAfter(2) the third call
    // makes the sum 3, and 3 <= 2 is false, so it gets null; a refused call still shows in the
    // counters.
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
    // Resizing an existing block swaps one held block for another. Only a null `block`, where
    // realloc acts as malloc, adds one.
    if (moved && !block) ++seam.held;
    return moved;
}

void HeapSeam::Free(void* block)
{
    HeapSeam& seam = *activeHeap;
    // Freeing null is legal and gives nothing back, so it must not lower the count.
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
    // Just the pointer is kept, so what it points to may be gone once the call has returned.
    seam.xform = xform;
    seam.size = size;
    // Clamped to the buffer: of 5000 bytes the first 4096 are kept while `size` still says 5000. A
    // shorter later block overwrites the front only, leaving older bytes behind it.
    std::memcpy(seam.block, data, size < sizeof seam.block ? size : sizeof seam.block);
    // Tested after the recording, so the arguments of a failed call can be inspected too.
    if (seam.fail) return nullptr;
    return reinterpret_cast<ExtCreateRegionFunction>(seam.patch_.original())(xform, size, data);
}

CombineRgnSeam::CombineRgnSeam()
    : patch_(ThisProgram(), "gdi32.dll", "CombineRgn", reinterpret_cast<void*>(&CombineRgnSeam::Replacement))
{
    activeCombine = this;
}

CombineRgnSeam::~CombineRgnSeam()
{
    activeCombine = nullptr;
}

int WINAPI CombineRgnSeam::Replacement(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    CombineRgnSeam& seam = *activeCombine;
    // The region copies made by RepaintSeam::Redraw go through CombineRgn as well and count here
    // while both seams live.
    ++seam.calls;
    return reinterpret_cast<CombineRgnFunction>(seam.patch_.original())(destination, source1, source2, mode);
}

RepaintSeam::RepaintSeam()
    : redraw_(ThisProgram(), "user32.dll", "RedrawWindow", reinterpret_cast<void*>(&RepaintSeam::Redraw)),
      update_(ThisProgram(), "user32.dll", "UpdateWindow", reinterpret_cast<void*>(&RepaintSeam::Update))
{
    activeRepaint = this;
}

RepaintSeam::~RepaintSeam()
{
    activeRepaint = nullptr;
    // `count` runs on past the array, so both bounds are needed: after 70 calls 64 entries exist.
    for (int i = 0; i < count && i < kMaxCalls; ++i)
        if (calls[i].region) DeleteObject(calls[i].region);
}

BOOL WINAPI RepaintSeam::Redraw(HWND window, const RECT* rect, HRGN region, UINT flags)
{
    RepaintSeam& seam = *activeRepaint;
    if (seam.count < kMaxCalls) {
        Call& call = seam.calls[seam.count];
        call = Call{true, window, rect != nullptr, flags, nullptr};
        if (region) {
            // CombineRgn needs an existing region as its destination, hence the empty one. The
            // copy stays valid if the caller deletes or changes its region afterwards.
            call.region = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(call.region, region, nullptr, RGN_COPY);
        }
    }
    // Raised before the system is called, so calls made by a window painting inside RedrawWindow
    // are recorded after this one instead of overwriting it.
    ++seam.count;
    return reinterpret_cast<RedrawWindowFunction>(seam.redraw_.original())(window, rect, region, flags);
}

BOOL WINAPI RepaintSeam::Update(HWND window)
{
    RepaintSeam& seam = *activeRepaint;
    if (seam.count < kMaxCalls) seam.calls[seam.count] = Call{false, window, false, 0, nullptr};
    ++seam.count;
    return reinterpret_cast<UpdateWindowFunction>(seam.update_.original())(window);
}

}  // namespace shape_test
