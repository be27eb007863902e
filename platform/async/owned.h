#pragma once
// A value that a future hands over by move. A future copies what it hands
// out whenever the value can be copied (more than one side may await it); for
// a list of thousands of records that copy is a stall on the UI loop. Owned
// cannot be copied, so whoever awaits it takes the value itself.
#include <utility>

namespace platform {

template <class T>
struct Owned {
    T value;

    Owned(T v) : value(std::move(v)) {}  // NOLINT: implicit, so `co_return list;` reads plainly
    Owned(Owned&&) noexcept = default;
    Owned& operator=(Owned&&) noexcept = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

}  // namespace platform
