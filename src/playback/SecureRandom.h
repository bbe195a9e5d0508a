// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kavio {

// Unbiased draws from the operating system's secure random generator
// (getrandom), with no seed: the play queue's shuffled order and its random
// reordering. One object per use; not shared between threads.
class SecureRandom {
public:
    // A uniform value in 0 to n - 1 (n >= 1). Throws std::runtime_error
    // when the system gives no random bytes.
    uint64_t below(uint64_t n);

    // Fisher-Yates: for each position j while count - j >= 2, the element
    // at j is exchanged with one drawn from j to the end.
    template <typename T>
    void shuffle(std::vector<T>& v)
    {
        const size_t count = v.size();
        for (size_t j = 0; count >= 2 && j <= count - 2; ++j) {
            const size_t r = static_cast<size_t>(below(count - j));
            std::swap(v[j], v[j + r]);
        }
    }

private:
    uint64_t nextWord();

    uint64_t buffer_[64] = {};
    size_t next_ = 0;
    size_t filled_ = 0;
};

} // namespace kavio
