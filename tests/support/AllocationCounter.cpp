#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Libraries such as Rubber Band allocate with malloc and posix_memalign rather than new, so the
// test binary replaces the C allocator as well and forwards to glibc's own entry points. A
// sanitizer build owns malloc itself; there only operator new and delete are counted.
#if defined(__GLIBC__) && !defined(THUDCRAFT_SANITIZED)
#define THUDCRAFT_COUNT_MALLOC 1
#else
#define THUDCRAFT_COUNT_MALLOC 0
#endif

namespace
{
thread_local bool counting = false;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;

inline void countAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

inline void countFree (const void* p) noexcept
{
    if (counting && p != nullptr)
        ++freeCount;
}

void* allocate (std::size_t size)
{
#if !THUDCRAFT_COUNT_MALLOC
    countAllocation();
#endif

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
#if !THUDCRAFT_COUNT_MALLOC
    countFree (p);
#endif

    std::free (p);
}
} // namespace

#if THUDCRAFT_COUNT_MALLOC
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countAllocation();
        countFree (p);
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        countAllocation();

        if (auto* p = __libc_memalign (alignment, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }

    void free (void* p)
    {
        countFree (p);
        __libc_free (p);
    }
}
#endif

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
// Replacing the throwing forms alone would leave the nothrow ones to the runtime's allocator
// while their memory comes back through the delete below (std::stable_sort does exactly that).
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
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
