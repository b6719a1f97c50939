/*
 * Replaces the global operator new and delete so that a test can count heap allocations made on
 * its own thread while a CountAllocations object is alive. Requests pass through allocate, which
 * raises a per-thread total when the nesting depth is above zero. Each object remembers the total
 * at construction and reports the difference, so nested objects work without resetting anything.
 */
#include "tests/alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

thread_local int counting = 0;
thread_local uint64_t allocations = 0;
thread_local bool tracing = false;
const bool traceWanted = [] {
    const char* v = std::getenv("KES_ALLOC_TRACE");
    return v && v[0] == '1';
}();

void* allocate(std::size_t n) {
    if (counting > 0) {
        ++allocations;
        if (traceWanted && !tracing) {
            tracing = true;  // backtrace may allocate itself
            void* frames[24];
            const int depth = backtrace(frames, 24);
            static const char kLine[] = "--- allocation while counting\n";
            (void)!write(2, kLine, sizeof kLine - 1);
            backtrace_symbols_fd(frames, depth, 2);
            tracing = false;
        }
    }
    // malloc(0) may return null, which operator new would report as bad_alloc, so an empty request
    // asks for one byte.
    return std::malloc(n ? n : 1);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kes::test {

CountAllocations::CountAllocations() : start_(allocations) { ++counting; }
CountAllocations::~CountAllocations() { --counting; }
uint64_t CountAllocations::count() const { return allocations - start_; }

}  // namespace kes::test
