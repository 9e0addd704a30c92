#pragma once

#include <cstddef>

// Heap memory is warmed up in blocks of this size.
constexpr std::size_t heapWarmUpBlockBytes = std::size_t(16) << 20;
// Blocks from this size on get mappings of their own, outside the warmed heap.
constexpr std::size_t heapOwnMappingBytes = 2 * heapWarmUpBlockBytes;

// Maps in, at once, heap memory for `bytes` of allocations still to come (in whole blocks),
// so that loading a large table does not fault its memory in one page at a time (each fault
// is slow, on virtual machines most of all). Memory freed afterwards stays with the process
// for reuse. Does nothing where the C library or the kernel offers no way to do it.
void WarmUpHeap(std::size_t bytes);

// Maps in, at once, the pages of a block just allocated that has a mapping of its own, which
// WarmUpHeap does not reach; smaller blocks are left alone.
void MapInAtOnce(void *block, std::size_t bytes);
