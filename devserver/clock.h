#pragma once
// The backend's notion of "now", in whole seconds since the Unix epoch.
// Injected so that tests can move time forward without sleeping.
#include <chrono>
#include <cstdint>
#include <functional>

namespace quorvane::devserver {

using Clock = std::function<std::int64_t()>;

inline std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace quorvane::devserver
