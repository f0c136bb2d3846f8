// SPDX-License-Identifier: MIT
// What a process holds, counted from the system's side, for tests that
// check that a call leaves nothing behind.
#pragma once

#include <cstddef>

namespace image_test {

// Live GDI objects of this process. GetGuiResources is a stub under Wine;
// instead every handle index is asked GetObjectType (Wine's handle table
// accepts an index without its generation).
size_t LiveGdiObjects();

// Blocks and bytes in use on every heap of the process (HeapWalk).
struct HeapUse {
    size_t blocks;
    size_t bytes;
    bool operator==(const HeapUse& other) const { return blocks == other.blocks && bytes == other.bytes; }
};
HeapUse HeapInUse();

}  // namespace image_test
