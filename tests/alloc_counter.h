// Heap allocations made on this thread while a CountAllocations is alive,
// counted by the test binary's own operator new (tests/content/alloc_counter.cpp).
// With KES_ALLOC_TRACE=1 in the environment each counted allocation also
// prints its call stack to stderr, to find where a frame allocates.
#pragma once

#include <cstdint>

namespace kes::test {

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    /// Allocations since this counter started.
    uint64_t count() const;

private:
    uint64_t start_;
};

}  // namespace kes::test
