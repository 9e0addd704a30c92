#pragma once

#include <cstddef>

// Maps in, at once, heap memory for about `bytes` of allocations still to come, so that
// loading a large table does not fault its memory in one page at a time (each fault is slow,
// on virtual machines most of all). Memory freed afterwards stays with the process for reuse.
// Does nothing where the C library or the kernel offers no way to do it.
void WarmUpHeap(std::size_t bytes);
