#pragma once
// How the administration console writes its figures: one rounding rule
// (halves away from zero) for every shortened number it shows.
#include <cstdint>
#include <string>

namespace quorvane {

// `n` times `scale` divided by `divisor`, rounded to a whole number with
// halves away from zero: (7, 2) gives 4, (-7, 2) -4, (1, 8, 100) 13. Zero
// for a zero divisor.
std::int64_t consoleRoundedQuotient(std::int64_t n, std::int64_t divisor, std::int64_t scale = 1);

// `n` divided by `divisor`, written with exactly one decimal, the last
// digit rounded half away from zero: (1050, 1000) gives "1.1".
std::string consoleTenths(std::int64_t n, std::int64_t divisor);

// 999 reads "999", 1500 "1.5K", 999999 "1000.0K", 2345678 "2.3M"; numbers
// below 1000, negative ones included, are written as they are.
std::string consoleCompactNumber(std::int64_t n);

}  // namespace quorvane
