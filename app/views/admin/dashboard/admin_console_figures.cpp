#include "app/views/admin/dashboard/admin_console_figures.h"

namespace quorvane {

namespace {

// In whole numbers, so 1050 / 1000 is not 1.0499... read as 1.0, nor does
// a large `scaled` overflow on the way.
std::uint64_t roundedMagnitude(std::uint64_t magnitude, std::uint64_t scale, std::uint64_t d) {
    const std::uint64_t whole = magnitude / d * scale;
    const std::uint64_t rest = magnitude % d * scale;
    return whole + rest / d + (rest % d * 2 >= d ? 1 : 0);
}

std::uint64_t magnitudeOf(std::int64_t n) {
    return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

}  // namespace

std::int64_t consoleRoundedQuotient(std::int64_t n, std::int64_t divisor, std::int64_t scale) {
    if (divisor == 0) return 0;
    const bool negative = (n < 0) != (divisor < 0);
    const auto q = static_cast<std::int64_t>(
        roundedMagnitude(magnitudeOf(n), static_cast<std::uint64_t>(scale), magnitudeOf(divisor)));
    return negative ? -q : q;
}

std::string consoleTenths(std::int64_t n, std::int64_t divisor) {
    const std::int64_t tenths = consoleRoundedQuotient(n, divisor, 10);
    const std::uint64_t magnitude = magnitudeOf(tenths);
    std::string text = std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
    return tenths < 0 ? "-" + text : text;
}

std::string consoleCompactNumber(std::int64_t n) {
    if (n >= 1'000'000) return consoleTenths(n, 1'000'000) + "M";
    if (n >= 1'000) return consoleTenths(n, 1'000) + "K";
    return std::to_string(n);
}

}  // namespace quorvane
