#pragma once
// Counts the heap one step of a benchmark takes at its peak: every malloc, calloc, realloc and
// free (operator new and C libraries included) passes through to the C library and, while
// counting, keeps a running total of the bytes taken and given back.

#include <cstddef>

namespace HeapCount {
// Counts from now on, from zero; counting costs time, so timed runs leave it off.
void start();
// Stops counting; gives the most bytes held at once above what was held at start.
std::size_t stop();
} // namespace HeapCount
