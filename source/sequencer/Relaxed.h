#pragma once

#include <atomic>

// A pattern field shared between the editor and the audio thread. Each field is read and written whole, and no
// reader relies on two fields changing together, so relaxed ordering is all that is needed to make the sharing
// well defined. Copyable, so whole steps and patterns can still be assigned.
template <typename T>
class Relaxed
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "pattern fields must never lock");

    constexpr Relaxed() noexcept = default;
    constexpr Relaxed (T initial) noexcept : value (initial) {}
    Relaxed (const Relaxed& other) noexcept : value (other.load()) {}

    Relaxed& operator= (const Relaxed& other) noexcept
    {
        store (other.load());
        return *this;
    }

    Relaxed& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value {};
};
