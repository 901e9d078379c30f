#include "savegame/bkwTableMemory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace bkw {

#ifdef __linux__

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
// Below this a table stays on the ordinary heap, where small blocks are cheap to reuse.
constexpr std::size_t MappedTableMinimum = 2 * HugePage;

std::size_t RoundUpToHugePage(std::size_t bytes) {
    return (bytes + HugePage - 1) & ~(HugePage - 1);
}

// Maps whole huge pages at a huge-page boundary, so that the kernel can back all of them with
// huge pages; the slack taken for the alignment is unmapped again.
void* MapTable(std::size_t bytes) {
    const std::size_t size = RoundUpToHugePage(bytes);
    if (size < bytes || size + HugePage < size)
        return nullptr;
    void* mapped =
        mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~(std::uintptr_t{HugePage} - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + HugePage - aligned; tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only advice: where the kernel has no huge pages for us the mapping works as it is.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

void* AllocateTableMemory(std::size_t bytes) {
    if (bytes < MappedTableMinimum)
        return ::operator new(bytes);
    void* memory = MapTable(bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void FreeTableMemory(void* memory, std::size_t bytes) {
    if (bytes < MappedTableMinimum)
        ::operator delete(memory);
    else
        munmap(memory, RoundUpToHugePage(bytes));
}

#else

void* AllocateTableMemory(std::size_t bytes) {
    return ::operator new(bytes);
}

void FreeTableMemory(void* memory, std::size_t) {
    ::operator delete(memory);
}

#endif

} // namespace bkw
