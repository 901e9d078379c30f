#include "AllocationLimit.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Allocations of this many bytes or more fail.
std::size_t FailFrom = std::numeric_limits<std::size_t>::max();

void* Allocate(std::size_t bytes) {
    if (bytes >= FailFrom)
        throw std::bad_alloc();
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace bkwtest {

TAllocationLimit::TAllocationLimit(std::size_t bytes) {
    FailFrom = bytes;
}

TAllocationLimit::~TAllocationLimit() {
    FailFrom = std::numeric_limits<std::size_t>::max();
}

} // namespace bkwtest
