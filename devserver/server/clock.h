#pragma once
// The backend's notion of "now", in whole seconds since the Unix epoch.
// Injected so that tests can move time forward without sleeping.
#include <chrono>
#include <ctime>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvane::devserver {

using Clock = std::function<std::int64_t()>;

inline std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "2024-03-04T15:20:00Z": how the records write times.
inline std::string utcTimestamp(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace quorvane::devserver
