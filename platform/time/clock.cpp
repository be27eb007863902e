#include "platform/time/clock.h"

#include <chrono>

#include "platform/async/event_loop.h"

namespace platform {

namespace {
class SystemClock final : public Clock {
public:
    DateTime now() const override {
        const auto t = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        return DateTime::fromWallTime(t, false);
    }
};
}  // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

DateTime LoopClock::now() const { return DateTime::fromWallTime(loop_.wallNow(), false); }

}  // namespace platform
