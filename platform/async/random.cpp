#include "platform/async/random.h"

namespace platform {

std::uint64_t Random::nextBelow(std::uint64_t bound) {
    if (bound == 0) return 0;
    // Rejection sampling keeps the distribution even.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    for (;;) {
        std::uint64_t v = nextU64();
        if (v < limit) return v % bound;
    }
}

double Random::nextDouble() { return static_cast<double>(nextU64() >> 11) * 0x1.0p-53; }

std::string Random::hex(std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) s.push_back(digits[nextBelow(16)]);
    return s;
}

Random& Random::system() {
    static SeededRandom instance{std::random_device{}() ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
    return instance;
}

}  // namespace platform
