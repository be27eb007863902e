#pragma once
// How the administration console writes its figures: one rounding rule
// (halves away from zero) for every shortened number it shows.
#include <cstdint>
#include <string>

namespace quorvane {

// `n` divided by `divisor`, written with exactly one decimal, the last
// digit rounded half away from zero: (1050, 1000) gives "1.1".
std::string consoleTenths(std::int64_t n, std::int64_t divisor);

// 999 reads "999", 1500 "1.5K", 999999 "1000.0K", 2345678 "2.3M"; numbers
// below 1000, negative ones included, are written as they are.
std::string consoleCompactNumber(std::int64_t n);

}  // namespace quorvane
