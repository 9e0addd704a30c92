#include "heap_warm_up.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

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
        return mallopt(M_MMAP_THRESHOLD, int(2 * blockBytes)) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
    }();
    if (!heapKeepsFreedMemory)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    std::vector<void *> blocks;
    for (std::size_t warmed = 0; warmed < blockCount; ++warmed) {
        void *block = std::malloc(blockBytes);
        if (!block)
            break;
        blocks.push_back(block);
        const std::uintptr_t start = (std::uintptr_t(block) + page - 1) & ~(page - 1);
        const std::uintptr_t end = (std::uintptr_t(block) + blockBytes) & ~(page - 1);
#if defined(MADV_HUGEPAGE)
        // Large pages where the kernel offers them: one fault maps 2 MB instead of 4 KB.
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#endif
        if (madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE) != 0)
            break; // an older kernel: the pages fault in as they are used
    }
    for (void *block : blocks)
        std::free(block);
#else
    (void)bytes;
#endif
}
