#pragma once
// An injectable source of randomness: production seeds from the system,
// tests seed a fixed value and get the same sequence every run.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace platform {

class Random {
public:
    virtual ~Random() = default;
    virtual std::uint64_t nextU64() = 0;

    // Uniform in [0, bound); 0 when bound is 0.
    std::uint64_t nextBelow(std::uint64_t bound);
    // Uniform in [0, 1).
    double nextDouble();
    bool nextBool() { return (nextU64() & 1u) != 0; }
    // `n` lower-case hexadecimal digits.
    std::string hex(std::size_t n);

    static Random& system();
};

class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    std::uint64_t nextU64() override { return engine_(); }

private:
    std::mt19937_64 engine_;
};

}  // namespace platform
