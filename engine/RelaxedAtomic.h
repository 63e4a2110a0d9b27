#pragma once

#include <atomic>

/** A scalar shared between the message thread and the audio thread.

    Each value is written and read whole, with relaxed ordering: no group of parameters changes
    as a unit, and the last write wins. Copying copies the value, so parameter records holding
    these can still be copied as a whole on the message thread.
*/
template <typename T>
class RelaxedAtomic
{
public:
    RelaxedAtomic (T initial = {}) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.get()) {}

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        set (other.get());
        return *this;
    }

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        set (newValue);
        return *this;
    }

    operator T() const noexcept { return get(); }

    [[nodiscard]] T get() const noexcept { return value.load (std::memory_order_relaxed); }
    void set (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free, "shared parameters must be lock-free");
};
