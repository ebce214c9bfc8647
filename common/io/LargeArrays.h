#pragma once

// Working arrays of the readers that may be large: room made at once, on huge pages where the block
// is large enough (see adviseHugePages), before anything is written to it.

#include "scene/Scene3D.h"

#include <cstddef>
#include <memory>
#include <vector>

// Room for count elements.
template <class T>
void reserveLarge(std::vector<T>& array, std::size_t count)
{
    array.reserve(count);
    adviseHugePages(array.data(), array.capacity() * sizeof(T));
}

// count elements left as they are: the caller writes each before reading it.
template <class T>
std::unique_ptr<T[]> newLargeArray(std::size_t count)
{
    std::unique_ptr<T[]> array(new T[count]);
    adviseHugePages(array.get(), count * sizeof(T));
    return array;
}
