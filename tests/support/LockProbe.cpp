/*
 * Defines the pthread and semaphore entry points itself, counts each call and passes it on to the
 * real function found through dlsym. Counter and switch are per thread, so locks taken by other
 * threads leave a probe's count alone. A probe sets the count to zero and switches counting on;
 * its destructor switches it off. With THUDCRAFT_NO_LOCK_PROBE defined nothing is interposed and
 * the count stays at 0, so a test should ask isActive before it relies on that number.
 */
#include "LockProbe.h"

#ifndef THUDCRAFT_NO_LOCK_PROBE
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#endif

namespace
{
thread_local bool probing = false;
thread_local long lockCount = 0;

inline void countLock() noexcept
{
    if (probing)
        ++lockCount;
}
} // namespace

#ifndef THUDCRAFT_NO_LOCK_PROBE

namespace
{
template <typename Function>
Function* next (const char* name) noexcept
{
    // RTLD_NEXT searches the objects loaded after this one; a plain lookup could find the
    // replacement below, which would then call itself forever.
    return reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
}

using MutexFunction = int (pthread_mutex_t*);
using RwLockFunction = int (pthread_rwlock_t*);
using SemaphoreFunction = int (sem_t*);

// Resolved before main, while only one thread runs.
MutexFunction* realMutexLock = next<MutexFunction> ("pthread_mutex_lock");
MutexFunction* realMutexTryLock = next<MutexFunction> ("pthread_mutex_trylock");
RwLockFunction* realReadLock = next<RwLockFunction> ("pthread_rwlock_rdlock");
RwLockFunction* realWriteLock = next<RwLockFunction> ("pthread_rwlock_wrlock");
SemaphoreFunction* realSemaphoreWait = next<SemaphoreFunction> ("sem_wait");

template <typename Function>
Function* resolved (Function*& slot, const char* name) noexcept
{
    // Another static initialiser may take a lock before the pointers above are set, so an empty
    // slot is looked up on the spot.
    if (slot == nullptr)
        slot = next<Function> (name);

    return slot;
}
} // namespace

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        countLock();
        return resolved (realMutexLock, "pthread_mutex_lock") (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        // Counted before the attempt, so a try-lock that finds the mutex taken counts as well.
        countLock();
        return resolved (realMutexTryLock, "pthread_mutex_trylock") (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        countLock();
        return resolved (realReadLock, "pthread_rwlock_rdlock") (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        countLock();
        return resolved (realWriteLock, "pthread_rwlock_wrlock") (lock);
    }

    int sem_wait (sem_t* semaphore)
    {
        countLock();
        return resolved (realSemaphoreWait, "sem_wait") (semaphore);
    }
}

#endif

ScopedLockProbe::ScopedLockProbe()
{
    // One pair of variables serves the whole thread: a second probe inside the first would restart
    // its count, and end its counting when destroyed.
    lockCount = 0;
    probing = true;
}

ScopedLockProbe::~ScopedLockProbe()
{
    probing = false;
}

long ScopedLockProbe::locks() const noexcept
{
    return lockCount;
}

bool ScopedLockProbe::isActive() noexcept
{
#ifdef THUDCRAFT_NO_LOCK_PROBE
    return false;
#else
    return true;
#endif
}
