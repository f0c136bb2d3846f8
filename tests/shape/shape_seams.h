// SPDX-License-Identifier: MIT
// Seams for the shape tests: the heap functions and a few GDI/USER entry
// points of this test program, replaced through its import table while a
// seam lives (import_hook.h), to watch or steer what the library asks of the
// system. One seam of each kind at a time.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/support/import_hook.h"

namespace orvane_test {

// malloc, realloc and free of this program. Counts calls and the blocks
// still held; can make allocations fail from a given one on.
class HeapSeam : public ActiveSeam<HeapSeam> {
public:
    bool applied() const { return malloc_.applied() && realloc_.applied() && free_.applied(); }

    // malloc and realloc calls after the first `successes` ones return null.
    void FailAfter(int successes) { failAfter_ = successes; }

    int mallocs = 0;   // malloc calls
    int reallocs = 0;  // realloc calls
    int held = 0;      // blocks handed out and not freed since the seam began

private:
    bool Allow() const { return failAfter_ < 0 || mallocs + reallocs <= failAfter_; }

    static void* Malloc(size_t size)
    {
        HeapSeam& seam = active();
        ++seam.mallocs;
        if (!seam.Allow()) return nullptr;
        void* block = seam.malloc_.original()(size);
        if (block) ++seam.held;
        return block;
    }
    static void* Realloc(void* block, size_t size)
    {
        HeapSeam& seam = active();
        ++seam.reallocs;
        if (!seam.Allow()) return nullptr;
        void* moved = seam.realloc_.original()(block, size);
        if (moved && !block) ++seam.held;
        return moved;
    }
    static void Free(void* block)
    {
        HeapSeam& seam = active();
        if (block) --seam.held;
        seam.free_.original()(block);
    }

    int failAfter_ = -1;
    ImportHook<void*(size_t)> malloc_{ThisProgram(), "msvcrt.dll", "malloc", &Malloc};
    ImportHook<void*(void*, size_t)> realloc_{ThisProgram(), "msvcrt.dll", "realloc", &Realloc};
    ImportHook<void(void*)> free_{ThisProgram(), "msvcrt.dll", "free", &Free};
};

// ExtCreateRegion of this program: records the last call (its block copied)
// and passes it on, or fails it.
class ExtCreateRegionSeam : public ActiveSeam<ExtCreateRegionSeam> {
public:
    bool applied() const { return hook_.applied(); }

    bool fail = false;  // answer null without asking the system
    int calls = 0;
    const XFORM* xform = nullptr;
    DWORD size = 0;
    uint8_t block[4096] = {};  // the first bytes of the block handed over

private:
    static HRGN WINAPI Replacement(const XFORM* xform, DWORD size, const RGNDATA* data)
    {
        ExtCreateRegionSeam& seam = active();
        ++seam.calls;
        seam.xform = xform;
        seam.size = size;
        std::memcpy(seam.block, data, size < sizeof seam.block ? size : sizeof seam.block);
        if (seam.fail) return nullptr;
        return seam.hook_.original()(xform, size, data);
    }

    ImportHook<decltype(ExtCreateRegion)> hook_{ThisProgram(), "gdi32.dll", "ExtCreateRegion", &Replacement};
};

// CombineRgn of this program: counts the calls and passes them on.
class CombineRgnSeam : public ActiveSeam<CombineRgnSeam> {
public:
    bool applied() const { return hook_.applied(); }

    int calls = 0;

private:
    static int WINAPI Replacement(HRGN destination, HRGN source1, HRGN source2, int mode)
    {
        ++active().calls;
        return active().hook_.original()(destination, source1, source2, mode);
    }

    ImportHook<decltype(CombineRgn)> hook_{ThisProgram(), "gdi32.dll", "CombineRgn", &Replacement};
};

// RedrawWindow and UpdateWindow of this program: records the calls in
// order, RedrawWindow's region copied, and passes them on.
class RepaintSeam : public ActiveSeam<RepaintSeam> {
public:
    struct Call {
        bool redraw;   // RedrawWindow, else UpdateWindow
        HWND window;
        bool hadRect;  // RedrawWindow was given a rectangle
        UINT flags;
        HRGN region;   // copy of RedrawWindow's region, owned by the seam
    };

    ~RepaintSeam()
    {
        for (int i = 0; i < count && i < kMaxCalls; ++i)
            if (calls[i].region) DeleteObject(calls[i].region);
    }
    bool applied() const { return redraw_.applied() && update_.applied(); }

    static constexpr int kMaxCalls = 64;
    int count = 0;  // calls made (only the first kMaxCalls are kept)
    Call calls[kMaxCalls] = {};

private:
    static BOOL WINAPI Redraw(HWND window, const RECT* rect, HRGN region, UINT flags)
    {
        RepaintSeam& seam = active();
        if (seam.count < kMaxCalls) {
            Call& call = seam.calls[seam.count];
            call = Call{true, window, rect != nullptr, flags, nullptr};
            if (region) {
                call.region = CreateRectRgn(0, 0, 0, 0);
                CombineRgn(call.region, region, nullptr, RGN_COPY);
            }
        }
        ++seam.count;
        return seam.redraw_.original()(window, rect, region, flags);
    }
    static BOOL WINAPI Update(HWND window)
    {
        RepaintSeam& seam = active();
        if (seam.count < kMaxCalls) seam.calls[seam.count] = Call{false, window, false, 0, nullptr};
        ++seam.count;
        return seam.update_.original()(window);
    }

    ImportHook<decltype(RedrawWindow)> redraw_{ThisProgram(), "user32.dll", "RedrawWindow", &Redraw};
    ImportHook<decltype(UpdateWindow)> update_{ThisProgram(), "user32.dll", "UpdateWindow", &Update};
};

}  // namespace orvane_test
