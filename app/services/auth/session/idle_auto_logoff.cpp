#include "app/services/auth/session/idle_auto_logoff.h"

#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_state.h"
#include "platform/state/providers.h"
#include "platform/ui/input_observer.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

std::shared_ptr<IdleAutoLogoffState> IdleAutoLogoffState::create(IdleAutoLogoffConfig config) {
    auto state = std::shared_ptr<IdleAutoLogoffState>(new IdleAutoLogoffState(std::move(config)));
    std::weak_ptr<IdleAutoLogoffState> weak = state;
    state->timer_ = platform::EventLoop::current().postPeriodic(state->config_.checkInterval, [weak] {
        if (auto s = weak.lock()) s->checkNow();
    });
    return state;
}

IdleAutoLogoffState::IdleAutoLogoffState(IdleAutoLogoffConfig config)
    : config_(std::move(config)), lastActivity_(platform::EventLoop::current().now()) {}

IdleAutoLogoffState::~IdleAutoLogoffState() { timer_.cancel(); }

void IdleAutoLogoffState::markActivity() { lastActivity_ = platform::EventLoop::current().now(); }

void IdleAutoLogoffState::checkNow() {
    if (busy_) return;
    bool signedIn = false;
    try {
        signedIn = config_.signedIn && config_.signedIn();
    } catch (...) {
        signedIn = false;
    }
    if (!signedIn) {
        markActivity();
        return;
    }
    if (platform::EventLoop::current().now() - lastActivity_ < config_.idleLimit) return;
    busy_ = true;
    runIdleAction().ignore();
}

Future<void> IdleAutoLogoffState::runIdleAction() {
    std::weak_ptr<IdleAutoLogoffState> weak = weak_from_this();
    std::function<Future<void>()> action = config_.idleAction;
    try {
        if (action) {
            Future<void> done = action();
            co_await std::move(done);
        }
    } catch (...) {
    }
    if (auto self = weak.lock()) {
        // The next period starts when the action ended.
        self->markActivity();
        self->busy_ = false;
    }
}

bool countsAsActivity(const platform::InputEvent& event) {
    return event.kind != platform::InputEvent::Kind::buttonRelease;
}

IdleAutoLogoff::IdleAutoLogoff(Gtk::Window& window, IdleAutoLogoffConfig config)
    : state_(IdleAutoLogoffState::create(std::move(config))) {
    std::weak_ptr<IdleAutoLogoffState> weak = state_;
    observer_ = std::make_unique<platform::InputObserver>(window, [weak](const platform::InputEvent& event) {
        if (!countsAsActivity(event)) return;
        if (auto s = weak.lock()) s->markActivity();
    });
}

IdleAutoLogoff::~IdleAutoLogoff() = default;

namespace {

Future<void> idleSignOut(platform::ProviderContainer* container) {
    Future<void> signedOut = runLogoutFromTap(*container, /*keepUnsentWork=*/true);
    co_await std::move(signedOut);
    publishSessionExpired(idleLogoffMessage);
}

}  // namespace

IdleAutoLogoffConfig desktopIdleLogoffConfig(platform::ProviderContainer& container) {
    IdleAutoLogoffConfig config;
    platform::ProviderContainer* c = &container;
    config.signedIn = [c] { return platform::read(*c, getAuthStatusProvider) == AuthStatus::authenticated; };
    config.idleAction = [c] { return idleSignOut(c); };
    return config;
}

}  // namespace quorvane
