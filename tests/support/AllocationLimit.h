// A test program that links bkw_allocationlimit has the global operator new replaced: while a
// TAllocationLimit lives, every allocation of its size or more fails with std::bad_alloc. Only
// programs of their own link it, so that no other test runs on the replaced allocator.
#pragma once

#include <cstddef>

namespace bkwtest {

class TAllocationLimit {
public:
    explicit TAllocationLimit(std::size_t bytes); // 0: every allocation fails
    ~TAllocationLimit();
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;
};

} // namespace bkwtest
