// Seams for the shape tests: the heap functions and a few GDI/USER entry
// points of this test program, replaced through its import table while a
// seam object lives, to watch or steer what the library asks of the system.
// One seam of each kind at a time; the replacements reach it through a
// pointer of the test program (the library has no such state).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "tests/support/import_patch.h"

namespace shape_test {

// malloc, realloc and free of this program. Counts calls and the blocks
// still held; can make allocations fail from a given one on.
class HeapSeam {
public:
    HeapSeam();
    ~HeapSeam();
    HeapSeam(const HeapSeam&) = delete;
    HeapSeam& operator=(const HeapSeam&) = delete;
    bool applied() const;

    // malloc and realloc calls after the first `successes` ones return null.
    void FailAfter(int successes) { failAfter_ = successes; }

    int mallocs = 0;   // malloc calls
    int reallocs = 0;  // realloc calls
    int held = 0;      // blocks handed out and not freed since the seam began

    static void* Malloc(size_t size);
    static void* Realloc(void* block, size_t size);
    static void Free(void* block);

private:
    bool Allow() { return failAfter_ < 0 || mallocs + reallocs <= failAfter_; }

    int failAfter_ = -1;
    orvane_test::ImportPatch malloc_;
    orvane_test::ImportPatch realloc_;
    orvane_test::ImportPatch free_;
};

// ExtCreateRegion of this program: records the last call (its block copied)
// and passes it on, or fails it.
class ExtCreateRegionSeam {
public:
    ExtCreateRegionSeam();
    ~ExtCreateRegionSeam();
    ExtCreateRegionSeam(const ExtCreateRegionSeam&) = delete;
    ExtCreateRegionSeam& operator=(const ExtCreateRegionSeam&) = delete;
    bool applied() const { return patch_.applied(); }

    bool fail = false;  // answer null without asking the system
    int calls = 0;
    const XFORM* xform = nullptr;
    DWORD size = 0;
    uint8_t block[4096];  // the first bytes of the block handed over

    static HRGN WINAPI Replacement(const XFORM* xform, DWORD size, const RGNDATA* data);

private:
    orvane_test::ImportPatch patch_;
};

// CombineRgn of this program: counts the calls and passes them on.
class CombineRgnSeam {
public:
    CombineRgnSeam();
    ~CombineRgnSeam();
    CombineRgnSeam(const CombineRgnSeam&) = delete;
    CombineRgnSeam& operator=(const CombineRgnSeam&) = delete;
    bool applied() const { return patch_.applied(); }

    int calls = 0;

    static int WINAPI Replacement(HRGN destination, HRGN source1, HRGN source2, int mode);

private:
    orvane_test::ImportPatch patch_;
};

// RedrawWindow and UpdateWindow of this program: records the calls in
// order, RedrawWindow's region copied, and passes them on.
class RepaintSeam {
public:
    struct Call {
        bool redraw;       // RedrawWindow, else UpdateWindow
        HWND window;
        bool hadRect;      // RedrawWindow was given a rectangle
        UINT flags;
        HRGN region;       // copy of RedrawWindow's region, owned by the seam
    };

    RepaintSeam();
    ~RepaintSeam();
    RepaintSeam(const RepaintSeam&) = delete;
    RepaintSeam& operator=(const RepaintSeam&) = delete;
    bool applied() const { return redraw_.applied() && update_.applied(); }

    static constexpr int kMaxCalls = 64;
    int count = 0;  // calls made (only the first kMaxCalls are kept)
    Call calls[kMaxCalls] = {};

    static BOOL WINAPI Redraw(HWND window, const RECT* rect, HRGN region, UINT flags);
    static BOOL WINAPI Update(HWND window);

private:
    orvane_test::ImportPatch redraw_;
    orvane_test::ImportPatch update_;
};

}  // namespace shape_test
