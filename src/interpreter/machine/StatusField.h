#pragma once
// One field of the shared machine status. The drivers write the status on
// whichever thread polls the controller while readers on every other thread
// read single fields without a lock, so each field is an atomic value: a
// reader never sees half of a write, and the sharing is free of data races.
// It reads and assigns like the plain value it holds.
#include <atomic>

template <typename T>
class StatusField {
public:
    StatusField() = default; // zero
    StatusField(const StatusField&) = delete;
    StatusField& operator=(const StatusField&) = delete;

    operator T() const { return value.load(std::memory_order_acquire); }
    T operator=(T newValue)
    {
        value.store(newValue, std::memory_order_release);
        return newValue;
    }
    // Read, add, write: not one atomic step; writers hold the status lock.
    T operator+=(T amount) { return *this = static_cast<T>(*this + amount); }

private:
    static_assert(std::atomic<T>::is_always_lock_free, "status fields are read from signal-free hot paths");
    std::atomic<T> value{};
};
