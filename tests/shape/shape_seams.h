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

}  // namespace shape_test
