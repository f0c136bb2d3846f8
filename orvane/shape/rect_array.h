// SPDX-License-Identifier: MIT
// RectArray: the growable array of 16-byte Rect elements whose storage is
// handed to the system unchanged as a region's RGNDATA block. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/image/rect.h"

namespace orvane {

class RectArray {
public:
    // The block's byte size travels in a 32-bit field, so no array holds
    // more elements than fit in 2^32 - 1 bytes.
    static constexpr size_t kMaxElements = 0xFFFFFFFFu / sizeof(Rect);

    RectArray() = default;
    ~RectArray();
    RectArray(const RectArray&) = delete;
    RectArray& operator=(const RectArray&) = delete;

    // Drops any contents and makes room for exactly `capacity` elements.
    // False, with nothing allocated, when `capacity` exceeds kMaxElements;
    // false when the memory cannot be had.
    bool Create(size_t capacity);

    // Adds one element, moving the array to larger storage when it is full:
    // anything pointing into the array must be taken again afterwards.
    // False, with the array as it was, when it cannot grow.
    bool Append(const Rect& element);

    // Makes room for at least `capacity` elements, keeping the contents;
    // anything pointing into the array must be taken again afterwards.
    // False, with the array as it was, past kMaxElements or without memory.
    bool Reserve(size_t capacity);

    // Takes the first `count` elements of the storage as the contents: for
    // callers that write runs straight into data() after a Reserve.
    // `count` is at most capacity().
    void SetCount(size_t count) { count_ = count; }

    // The capacity a full array of `capacity` elements grows to: twice as
    // much, at most kMaxElements; 0 when it is already that large.
    static size_t GrownCapacity(size_t capacity);

    Rect* data() { return elements_; }
    const Rect* data() const { return elements_; }
    size_t count() const { return count_; }
    size_t capacity() const { return capacity_; }

private:
    Rect* elements_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

}  // namespace orvane
