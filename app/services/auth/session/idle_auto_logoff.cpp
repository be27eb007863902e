#include "app/services/auth/session/idle_auto_logoff.h"

#include <gio/gio.h>

#include <ctime>

#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_state.h"
#include "platform/async/best_effort.h"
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

platform::MonoTime bootClockNow() {
    timespec boot{}, mono{};
    platform::Duration suspended{0};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) == 0 && clock_gettime(CLOCK_MONOTONIC, &mono) == 0) {
        auto asDuration = [](const timespec& t) {
            return std::chrono::duration_cast<platform::Duration>(std::chrono::seconds(t.tv_sec) +
                                                                  std::chrono::nanoseconds(t.tv_nsec));
        };
        suspended = asDuration(boot) - asDuration(mono);
        if (suspended < platform::Duration::zero()) suspended = platform::Duration::zero();
    }
    return platform::EventLoop::current().now() + suspended;
}

IdleAutoLogoffState::IdleAutoLogoffState(IdleAutoLogoffConfig config) : config_(std::move(config)) {
    if (!config_.idleClock) config_.idleClock = bootClockNow;
    lastActivity_ = idleNow();
}

IdleAutoLogoffState::~IdleAutoLogoffState() { timer_.cancel(); }

platform::MonoTime IdleAutoLogoffState::idleNow() const { return config_.idleClock(); }

void IdleAutoLogoffState::markActivity() { lastActivity_ = idleNow(); }

void IdleAutoLogoffState::systemResumed() { checkNow(); }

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
    if (idleNow() - lastActivity_ < config_.idleLimit) return;
    busy_ = true;
    runIdleAction().ignore();
}

Future<void> IdleAutoLogoffState::runIdleAction() {
    std::weak_ptr<IdleAutoLogoffState> weak = weak_from_this();
    std::function<Future<void>()> action = config_.idleAction;
    if (action) {
        Future<void> done = platform::settled("idle action", action);
        co_await std::move(done);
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

// logind's PrepareForSleep(false) on the system bus: the system resumed.
// Without a system bus the periodic check still sees the suspended time.
struct IdleAutoLogoff::ResumeWatch {
    struct Core {
        std::weak_ptr<IdleAutoLogoffState> state;
        GDBusConnection* bus = nullptr;
        guint subscription = 0;
        ~Core() {
            if (bus && subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
            if (bus) g_object_unref(bus);
        }
    };

    explicit ResumeWatch(std::weak_ptr<IdleAutoLogoffState> state)
        : core(std::make_shared<Core>()), cancellable(g_cancellable_new()) {
        core->state = std::move(state);
        // The answer may come after the watch is gone: it holds the core weakly.
        g_bus_get(G_BUS_TYPE_SYSTEM, cancellable, &ResumeWatch::connected, new std::weak_ptr<Core>(core));
    }
    ~ResumeWatch() {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
    }

    static void connected(GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<Core>> weak(static_cast<std::weak_ptr<Core>*>(data));
        GError* error = nullptr;
        GDBusConnection* connection = g_bus_get_finish(result, &error);
        if (error) g_error_free(error);
        if (!connection) return;
        auto core = weak->lock();
        if (!core) {
            g_object_unref(connection);
            return;
        }
        core->bus = connection;
        core->subscription = g_dbus_connection_signal_subscribe(
            connection, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
            "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &ResumeWatch::sleepSignal, core.get(),
            nullptr);
    }
    static void sleepSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* parameters, gpointer data) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean goingToSleep = TRUE;
        g_variant_get(parameters, "(b)", &goingToSleep);
        if (goingToSleep) return;
        if (auto s = static_cast<Core*>(data)->state.lock()) s->systemResumed();
    }

    std::shared_ptr<Core> core;
    GCancellable* cancellable = nullptr;
};

IdleAutoLogoff::IdleAutoLogoff(Gtk::Window& window, IdleAutoLogoffConfig config)
    : state_(IdleAutoLogoffState::create(std::move(config))) {
    std::weak_ptr<IdleAutoLogoffState> weak = state_;
    observer_ = std::make_unique<platform::InputObserver>(window, [weak](const platform::InputEvent& event) {
        if (!countsAsActivity(event)) return;
        if (auto s = weak.lock()) s->markActivity();
    });
    resumeWatch_ = std::make_unique<ResumeWatch>(weak);
}

IdleAutoLogoff::~IdleAutoLogoff() = default;

namespace {

Future<void> idleSignOut(platform::ProviderContainer* container) {
    std::shared_ptr<AppBuses> buses = appBusesOf(*container);
    Future<void> signedOut = runLogoutFromTap(*container, /*keepUnsentWork=*/true);
    co_await std::move(signedOut);
    buses->publishSessionExpired(idleLogoffMessage);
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
