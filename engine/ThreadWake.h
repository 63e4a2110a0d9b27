#pragma once

#include <atomic>
#include <memory>

/** Lets a worker thread sleep until a real-time thread has work for it.

    A counting semaphore (POSIX sem_t on Linux) with a flag saying that the worker sleeps. The
    worker announces its sleep, looks once more for work, then waits; the real-time side, after
    queuing work, posts the semaphore only if the flag was up, once per sleep. sem_post takes no
    lock, allocates nothing and never blocks: an atomic increment and, when the worker sleeps, one
    futex wake. Elsewhere the worker sleeps a millisecond at a time instead. */
class ThreadWake
{
public:
    ThreadWake();
    ~ThreadWake();

    /** Worker: sleeps until signalled, unless hasWork (called after the sleep is announced)
        finds work first. */
    template <typename HasWork>
    void sleepUnless (HasWork&& hasWork)
    {
        sleeping.store (true, std::memory_order_seq_cst);
        std::atomic_thread_fence (std::memory_order_seq_cst);

        if (!hasWork())
            waitForSignal();

        sleeping.store (false, std::memory_order_seq_cst);
    }

    /** Real-time side, after queuing work: wakes the worker if it sleeps. Never blocks. */
    void signal() noexcept;

    /** Any thread: wakes the worker whether or not it sleeps (to make it stop). */
    void signalAlways() noexcept;

private:
    void waitForSignal();

    struct Semaphore;
    std::unique_ptr<Semaphore> semaphore;
    std::atomic<bool> sleeping{ false };
};
