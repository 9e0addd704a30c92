#include "heap_warm_up.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
// Maps in the whole pages within [start, start + bytes); false when the kernel cannot.
bool populate(std::uintptr_t start, std::size_t bytes)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (end <= first)
        return true;
#if defined(MADV_HUGEPAGE)
    // Large pages where the kernel offers them: one fault maps 2 MB instead of 4 KB.
    madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#endif
    return madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE) == 0;
}
#endif
} // namespace

void MapInAtOnce(void *block, std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (block && bytes >= heapOwnMappingBytes)
        populate(std::uintptr_t(block), bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

void WarmUpHeap(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    // Warmed blocks must come from the heap itself, not from mappings of their own, or freeing
    // them would hand the memory straight back.
    constexpr std::size_t blockBytes = heapWarmUpBlockBytes;
    // Whole blocks, to the nearest: a small table is not worth a block it may never use.
    const std::size_t blockCount = (bytes + blockBytes / 2) / blockBytes;
    if (blockCount == 0)
        return;
    static const bool heapKeepsFreedMemory = [] {
        return mallopt(M_MMAP_THRESHOLD, int(heapOwnMappingBytes)) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
    }();
    if (!heapKeepsFreedMemory)
        return;
    std::vector<void *> blocks;
    for (std::size_t warmed = 0; warmed < blockCount; ++warmed) {
        void *block = std::malloc(blockBytes);
        if (!block)
            break;
        blocks.push_back(block);
        if (!populate(std::uintptr_t(block), blockBytes))
            break; // an older kernel: the pages fault in as they are used
    }
    for (void *block : blocks)
        std::free(block);
#else
    (void)bytes;
#endif
}
