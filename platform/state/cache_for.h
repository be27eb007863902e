#pragma once
// Keeps a provider alive for `duration` after its last listener leaves.
#include <memory>

#include "platform/state/providers.h"

namespace platform {

inline void cacheFor(const Ref& ref, Duration duration) {
    auto link = std::make_shared<KeepAliveLink>(ref.keepAlive());
    auto timer = std::make_shared<TimerHandle>();
    EventLoop* loop = &ref.container().loop();
    ref.onCancel([link, timer, loop, duration]() {
        timer->cancel();
        *timer = loop->postDelayed(duration, [link]() { link->close(); });
    });
    ref.onResume([timer]() { timer->cancel(); });
    ref.onDispose([timer]() { timer->cancel(); });
}

}  // namespace platform
