#pragma once
// A fixed-capacity ring; the oldest entry is overwritten once it is full.
#include <cstddef>
#include <optional>
#include <vector>

namespace quorvane {

template <class T>
class RingBuffer {
public:
    explicit RingBuffer(std::size_t capacity) : capacity_(capacity), slots_(capacity) {}

    void add(T entry) {
        if (capacity_ == 0) return;
        slots_[next_] = std::move(entry);
        next_ = (next_ + 1) % capacity_;
        if (count_ < capacity_) ++count_;
    }

    // Oldest first.
    std::vector<T> toList() const {
        std::vector<T> out;
        if (count_ == 0) return out;
        std::size_t start = count_ < capacity_ ? 0 : next_;
        for (std::size_t i = 0; i < count_; ++i) {
            const auto& slot = slots_[(start + i) % capacity_];
            if (slot) out.push_back(*slot);
        }
        return out;
    }

    std::size_t capacity() const { return capacity_; }
    std::size_t count() const { return count_; }
    void clear() {
        for (auto& s : slots_) s.reset();
        next_ = 0;
        count_ = 0;
    }

private:
    std::size_t capacity_;
    std::vector<std::optional<T>> slots_;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

}  // namespace quorvane
