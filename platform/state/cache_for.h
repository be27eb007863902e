#pragma once
// Keeps a provider alive for `duration` after its last listener leaves.
#include <memory>

#include "platform/state/provider.h"

namespace platform {

inline void cacheFor(const Ref& ref, Duration duration) {
    struct Hold {
        KeepAliveLink link;
        TimerHandle timer;
    };
    auto hold = std::make_shared<Hold>();
    hold->link = ref.keepAlive();
    EventLoop* loop = &ref.container().loop();
    auto startTimer = [loop, duration](const std::shared_ptr<Hold>& h) {
        h->timer.cancel();
        std::weak_ptr<Hold> weak = h;
        h->timer = loop->postDelayed(duration, [weak]() {
            if (auto held = weak.lock()) held->link.close();
        });
    };
    ref.onCancel([hold, startTimer]() { startTimer(hold); });
    ref.onResume([hold]() { hold->timer.cancel(); });
    ref.onDispose([hold]() {
        hold->timer.cancel();
        // A rebuild takes a link of its own; this one must not hold it too.
        hold->link.close();
    });
    // Rebuilt while nobody listens: no listener will leave to start the wait.
    if (ref.isCancelled()) startTimer(hold);
}

}  // namespace platform
