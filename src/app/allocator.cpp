#include "app/allocator.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orro {

void prepare_allocator()
{
#if defined(__GLIBC__)
    // Large blocks (the scan's listing of the folder, the grouping's working lists) come from the system and
    // go back to it when freed. Left to itself the allocator raises this threshold after the first such block
    // is freed, and the later ones then stay resident in the heap for the whole run.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Free memory at the top of a heap goes back once it passes the same size. The raise above also raises
    // this threshold, to twice the new size, and a library's large block freed before this call (while the
    // program loads) leaves it so: then the tops of the heaps that the scan's threads and the groupings
    // leave behind, a megabyte and more at a large library, stay resident for the whole run.
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

namespace {
__attribute__((constructor(101))) void early_allocator() { }
} // namespace

void give_back_free_memory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace orro
