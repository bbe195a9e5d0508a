// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace kavio {

// A settings field that other threads read while the main thread may write
// it (a play work item reads the DSD mode, a stream-end callback reads the
// manual-advance flag). It behaves like a plain value of T: it converts to
// T, takes a T, and copies by value, so the settings tree stays copyable.
// Each load and store is atomic on its own; nothing orders it against other
// fields.
template <typename T>
class AtomicValue {
public:
    AtomicValue(T value = T{}) // NOLINT: implicit on purpose
        : value_(value)
    {
    }
    AtomicValue(const AtomicValue& other)
        : value_(other.load())
    {
    }
    AtomicValue& operator=(const AtomicValue& other)
    {
        store(other.load());
        return *this;
    }
    AtomicValue& operator=(T value)
    {
        store(value);
        return *this;
    }

    operator T() const { return load(); } // NOLINT: implicit on purpose
    T load() const { return value_.load(); }
    void store(T value) { value_.store(value); }

    friend bool operator==(const AtomicValue& a, const AtomicValue& b) { return a.load() == b.load(); }
    friend bool operator==(const AtomicValue& a, const T& b) { return a.load() == b; }

private:
    static_assert(std::atomic<T>::is_always_lock_free);
    std::atomic<T> value_;
};

} // namespace kavio
