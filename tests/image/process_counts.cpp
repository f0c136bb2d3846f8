// SPDX-License-Identifier: MIT
#include "process_counts.h"

#include <windows.h>

#include <vector>

namespace image_test {

// Tallies what the process holds at this moment, GDI handles by probing indexes and heap blocks by
// walking each heap it can lock, keeping nothing between calls.
size_t LiveGdiObjects()
{
    size_t count = 0;
    for (uintptr_t index = 1; index <= 0xFFFF; ++index) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++count;
    }
    return count;
}

HeapUse HeapInUse()
{
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = GetProcessHeaps(count, heaps.data());
    }
    // With 3 heaps, this drops the 61 unused null slots.
    heaps.resize(count);
    HeapUse use = {0, 0};
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        // Zeroed anew for each heap, because a null lpData starts HeapWalk at the first entry.
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                ++use.blocks;
                use.bytes += entry.cbData;
            }
        }
        HeapUnlock(heap);
    }
    return use;
}

}  // namespace image_test
