// A test program that links bkw_allocationlimit has the global operator new replaced: while a
// TAllocationLimit lives, every allocation of its size or more (and less than its upper bound,
// if it has one) fails with std::bad_alloc. Only programs of their own link it, so that no other
// test runs on the replaced allocator.
#pragma once

#include <cstddef>
#include <limits>

namespace bkwtest {

class TAllocationLimit {
public:
    // bytes 0: every allocation fails, up to the bound.
    explicit TAllocationLimit(std::size_t bytes,
                              std::size_t below = std::numeric_limits<std::size_t>::max());
    ~TAllocationLimit();
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;
};

} // namespace bkwtest
