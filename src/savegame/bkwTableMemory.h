// Memory for the savegame's tables. A load writes every byte of a table once, straight from the
// file, so fresh memory costs what the kernel charges to map it: on Linux a large table is
// mapped in huge pages where the kernel offers them, one fault per 2 MiB instead of per 4 KiB.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace bkw {

// Raw table memory: at least `bytes` bytes, aligned for any record.
void* AllocateTableMemory(std::size_t bytes);
void FreeTableMemory(void* memory, std::size_t bytes);

template <typename T> struct TTableAllocator {
    using value_type = T;

    TTableAllocator() = default;
    template <typename U> TTableAllocator(const TTableAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateTableMemory(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        FreeTableMemory(memory, count * sizeof(T));
    }

    template <typename U> bool operator==(const TTableAllocator<U>&) const noexcept { return true; }
};

// The growable record array of a table.
template <typename TRecord> using TTableArray = std::vector<TRecord, TTableAllocator<TRecord>>;

} // namespace bkw
