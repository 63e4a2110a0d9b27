#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocationCount;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (counting && p != nullptr)
        ++freeCount;

    std::free (p);
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}

ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocationCount = 0;
    freeCount = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = false;
}

long ScopedAllocationCounter::allocations() const noexcept
{
    return allocationCount;
}
long ScopedAllocationCounter::frees() const noexcept
{
    return freeCount;
}
