/*
 * Puts a worker thread to sleep and wakes it from a thread that must not block, through a
 * semaphore the header keeps opaque.
 */
#include "ThreadWake.h"

#include <cerrno>
#include <chrono>
#include <thread>

#if defined(__linux__)
#include <semaphore.h>
#endif

#if defined(__linux__)
struct ThreadWake::Semaphore
{
    Semaphore() { sem_init (&handle, 0, 0); }
    ~Semaphore() { sem_destroy (&handle); }

    sem_t handle;
};
#else
struct ThreadWake::Semaphore
{
};
#endif

ThreadWake::ThreadWake() : semaphore (std::make_unique<Semaphore>()) {}

ThreadWake::~ThreadWake() = default;

void ThreadWake::waitForSignal()
{
#if defined(__linux__)
    // A signal handler can end sem_wait early with EINTR, which must not pass for a wake.
    while (sem_wait (&semaphore->handle) != 0 && errno == EINTR)
    {
    }
#else
    std::this_thread::sleep_for (std::chrono::milliseconds (1));
#endif
}

void ThreadWake::signal() noexcept
{
    // Pairs with the worker's announcement: either it sees the work or this sees it sleeping.
    std::atomic_thread_fence (std::memory_order_seq_cst);

    // If the worker finds the work itself after this took the flag, the post stays counted and its
    // next wait returns at once.
    if (sleeping.exchange (false, std::memory_order_seq_cst))
        signalAlways();
}

void ThreadWake::signalAlways() noexcept
{
#if defined(__linux__)
    sem_post (&semaphore->handle);
#endif
}
