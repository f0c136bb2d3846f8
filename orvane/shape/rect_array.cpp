// SPDX-License-Identifier: MIT
#include "orvane/shape/rect_array.h"

#include <cstdlib>

namespace orvane {

static_assert(sizeof(Rect) == 16, "a region block element is 16 bytes");

RectArray::~RectArray()
{
    std::free(elements_);
}

bool RectArray::Create(size_t capacity)
{
    // Emptied before the checks, so a refused or failed call leaves an empty array of capacity 0,
    // not the old contents.
    std::free(elements_);
    elements_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    if (capacity > kMaxElements) return false;
    // malloc(0) may answer null; one element keeps "null means no memory".
    const size_t allocated = capacity ? capacity : 1;
    elements_ = static_cast<Rect*>(std::malloc(allocated * sizeof(Rect)));
    if (!elements_) return false;
    capacity_ = capacity;
    return true;
}

size_t RectArray::GrownCapacity(size_t capacity)
{
    if (capacity >= kMaxElements) return 0;
    // Compared with half the limit, so the doubling can neither pass kMaxElements nor overflow.
    // From empty, the capacities run 4, 8, 16.
    if (capacity > kMaxElements / 2) return kMaxElements;
    return capacity ? 2 * capacity : 4;
}

bool RectArray::Reserve(size_t capacity)
{
    if (capacity <= capacity_) return true;
    if (capacity > kMaxElements) return false;
    void* moved = std::realloc(elements_, capacity * sizeof(Rect));
    // realloc leaves the old block alone when it fails, so elements_ is replaced only after
    // success.
    if (!moved) return false;
    elements_ = static_cast<Rect*>(moved);
    capacity_ = capacity;
    return true;
}

bool RectArray::Append(const Rect& element)
{
    // A default-made array has capacity 0 and so grows on its first append.
    if (count_ == capacity_) {
        const size_t grown = GrownCapacity(capacity_);
        if (grown == 0 || !Reserve(grown)) return false;
    }
    elements_[count_++] = element;
    return true;
}

}  // namespace orvane
