#include "AllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Allocations of FailFrom bytes or more and less than FailBelow fail. Atomic: a window test's
// program has threads of Qt's that allocate too.
std::atomic<std::size_t> FailFrom = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> FailBelow = std::numeric_limits<std::size_t>::max();

void* Allocate(std::size_t bytes) {
    if (bytes >= FailFrom && bytes < FailBelow)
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

TAllocationLimit::TAllocationLimit(std::size_t bytes, std::size_t below) {
    FailBelow = below;
    FailFrom = bytes;
}

TAllocationLimit::~TAllocationLimit() {
    FailFrom = std::numeric_limits<std::size_t>::max();
    FailBelow = std::numeric_limits<std::size_t>::max();
}

} // namespace bkwtest
