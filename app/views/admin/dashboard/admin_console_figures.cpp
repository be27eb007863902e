#include "app/views/admin/dashboard/admin_console_figures.h"

namespace quorvane {

std::string consoleTenths(std::int64_t n, std::int64_t divisor) {
    // In whole numbers, so 1050 / 1000 is not 1.0499... read as 1.0.
    const bool negative = n < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const auto d = static_cast<std::uint64_t>(divisor);
    const std::uint64_t tenths = magnitude / d * 10 + (magnitude % d * 10 + d / 2) / d;
    std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    return negative && tenths != 0 ? "-" + text : text;
}

std::string consoleCompactNumber(std::int64_t n) {
    if (n >= 1'000'000) return consoleTenths(n, 1'000'000) + "M";
    if (n >= 1'000) return consoleTenths(n, 1'000) + "K";
    return std::to_string(n);
}

}  // namespace quorvane
