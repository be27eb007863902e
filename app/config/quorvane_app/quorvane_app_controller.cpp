#include "app/config/quorvane_app/quorvane_app_controller.h"

#include "app/config/quorvane_app/session_services.h"
#include "app/config/root/logger.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/session/startup_restore.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/uuid_text.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/router/route_requests.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/async/errors.h"

namespace quorvane {

namespace {

std::shared_ptr<platform::Preferences> preferencesOf(platform::ProviderContainer& c) {
    try {
        return platform::read(c, sharedPreferencesProvider);
    } catch (...) {
        return nullptr;
    }
}

// Later error reports name the signed-in member by its id alone; the
// session's end clears it again.
void bindErrorReportingUser(const std::string& uid) {
    if (isUuidText(uid)) SentryService::instance().setUser(uid);
}

}  // namespace

QuorvaneAppHooks QuorvaneAppHooks::defaults() {
    QuorvaneAppHooks hooks;
    hooks.completePendingOAuthAuthorize = [](platform::ProviderContainer&) {};
    hooks.log = [](const std::string& line) { debugPrint(line); };
    return hooks;
}

const platform::Provider<QuorvaneAppHooks> quorvaneAppHooksProvider(
    "quorvaneAppHooksProvider", [](platform::Ref) { return QuorvaneAppHooks::defaults(); }, platform::Lifetime::kept);

std::shared_ptr<QuorvaneAppController> QuorvaneAppController::create(platform::ProviderContainer& container) {
    auto c = std::shared_ptr<QuorvaneAppController>(new QuorvaneAppController(container));
    c->start();
    return c;
}

QuorvaneAppController::QuorvaneAppController(platform::ProviderContainer& container) : container_(container) {}

QuorvaneAppController::~QuorvaneAppController() {
    lifetime_.end();
    stopServices();
    status_.close();
    restore_.close();
    sessionEndedSignal().removeListener(endedListener_);
    appRemountEpoch().removeListener(remountListener_);
}

void QuorvaneAppController::log(const std::string& line) const {
    const QuorvaneAppHooks hooks = platform::read(container_, quorvaneAppHooksProvider);
    if (hooks.log) hooks.log(line);
}

void QuorvaneAppController::start() {
    std::weak_ptr<QuorvaneAppController> weak = weak_from_this();
    auto rebuildWeak = [weak] {
        if (auto self = weak.lock()) self->rebuild();
    };
    endedListener_ = sessionEndedSignal().addListener([rebuildWeak](std::uint64_t) { rebuildWeak(); });
    remountListener_ = appRemountEpoch().addListener([rebuildWeak](std::uint64_t) { rebuildWeak(); });
    status_ = platform::listen(container_, getAuthStatusProvider, [weak](const AuthStatus* previous, const AuthStatus& next) {
        if (auto self = weak.lock()) self->onStatusChanged(previous, next);
    });
    restore_ = platform::listen(container_, startupSessionRestoreProvider,
                                [rebuildWeak](const auto*, const auto&) { rebuildWeak(); });
    rebuild();
}

AuthStatus QuorvaneAppController::currentStatus() {
    AuthStatus status = AuthStatus::unauthenticated;
    try {
        status = platform::read(container_, getAuthStatusProvider);
    } catch (...) {
        return AuthStatus::unauthenticated;
    }
    // Credentials removed behind the cached state's back count as signed out.
    if (status == AuthStatus::authenticated) {
        auto prefs = preferencesOf(container_);
        if (!prefs || authStatusFromPrefs(*prefs) == AuthStatus::unauthenticated) return AuthStatus::unauthenticated;
    }
    return status;
}

bool QuorvaneAppController::restoreRunning() {
    try {
        return platform::read(container_, startupSessionRestoreProvider).isLoading();
    } catch (...) {
        return false;
    }
}

void QuorvaneAppController::rebuild() {
    const AuthStatus status = currentStatus();
    RootView next;
    next.remountKey = appRemountEpoch().value();
    if (status == AuthStatus::expired && restoreRunning()) {
        next.mode = RootMode::splash;
    } else if (status == AuthStatus::authenticated) {
        next.mode = RootMode::signedIn;
    } else {
        next.mode = RootMode::signedOut;
    }
    if (next.mode == RootMode::signedIn) {
        try {
            keepServicesAlive();
        } catch (...) {
            log("[QuorvaneApp] Error initializing providers: " + platform::describeError(std::current_exception()));
        }
    } else {
        stopServices();
    }
    const bool changed = !built_ || !(next == view_);
    built_ = true;
    view_ = next;
    if (changed && onViewChanged) onViewChanged(view_);
}

void QuorvaneAppController::onStatusChanged(const AuthStatus* previous, AuthStatus next) {
    const bool wasSignedIn = previous && *previous == AuthStatus::authenticated;
    if (previous && !wasSignedIn && next == AuthStatus::authenticated) {
        bool silentRefresh = false;
        if (*previous == AuthStatus::expired) {
            platform::bestEffort("startup session outcome", [&] {
                auto outcome = platform::read(container_, startupSessionRestoreProvider);
                silentRefresh = outcome.value() == StartupSessionOutcome::refreshed;
            });
        }
        auto prefs = preferencesOf(container_);
        if (!silentRefresh && prefs) {
            AppRouter::prepareForPostLoginNavigation(container_, *prefs);
            platform::ProviderContainer* container = &container_;
            platform::addPostFrameCallback(lifetime_.guard([this, prefs, container] {
                try {
                    AppRouter::goToPostLoginRoute(*container, *prefs);
                } catch (...) {
                    log("[QuorvaneApp] post-sign-in navigation failed: " + platform::describeError(std::current_exception()));
                }
                // The link the sign-in page was opened with is spent: shown
                // again after a sign-out, it would hand its request to
                // whoever signs in next.
                platform::bestEffort("signed-out router reset",
                                     [&] { AppRouter::loginRouterConfig(*container)->go("/login"); });
                const QuorvaneAppHooks hooks = platform::read(*container, quorvaneAppHooksProvider);
                if (hooks.completePendingOAuthAuthorize) hooks.completePendingOAuthAuthorize(*container);
            }));
        }
    }
    rebuild();
}

void QuorvaneAppController::keepServicesAlive() {
    if (!services_.empty()) return;
    auto prefs = preferencesOf(container_);
    std::optional<std::string> uid = prefs ? currentUid(*prefs) : std::nullopt;
    if (!uid) {
        // The id lands with the sign-in's last writes: one more try after
        // the next frame starts the services once.
        if (deferredAttemptPending_) return;
        deferredAttemptPending_ = true;
        std::weak_ptr<QuorvaneAppController> weak = weak_from_this();
        platform::addPostFrameCallback([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->deferredAttemptPending_ = false;
            auto p = preferencesOf(self->container_);
            const std::optional<std::string> late = p ? currentUid(*p) : std::nullopt;
            if (!late) return;
            bindErrorReportingUser(*late);
            const auto services = platform::read(self->container_, sessionServicesProvider);
            for (const SessionService& s : services->slots) {
                if (!s.filled() || !s.startsOnLateRead) continue;
                try {
                    s.read(self->container_);
                } catch (...) {
                    self->log("[QuorvaneApp] Error initializing providers: " + platform::describeError(std::current_exception()));
                }
            }
        });
        return;
    }
    bindErrorReportingUser(*uid);
    std::weak_ptr<QuorvaneAppController> weak = weak_from_this();
    const auto services = platform::read(container_, sessionServicesProvider);
    for (const SessionService& s : services->slots) {
        if (!s.filled()) continue;
        try {
            services_.push_back({s.name, s.subscribe(container_, [weak] {
                                     if (auto self = weak.lock()) self->rebuild();
                                 })});
        } catch (...) {
            log("[QuorvaneApp] Error initializing providers: " + platform::describeError(std::current_exception()));
        }
    }
}

void QuorvaneAppController::stopServices() {
    for (Running& r : services_) r.subscription.close();
    services_.clear();
}

std::vector<std::string> QuorvaneAppController::runningServices() const {
    std::vector<std::string> names;
    for (const Running& r : services_) names.push_back(r.name);
    return names;
}

bool QuorvaneAppController::routeRequested(const std::string& path, const std::string& query,
                                           const std::string& fragment) {
    if (view_.mode != RootMode::splash) return false;
    const std::string location = platform::RouteRequest{path, query, fragment}.location();
    if (auto prefs = preferencesOf(container_)) AppRouter::stashNotificationRoute(*prefs, location);
    return true;
}

}  // namespace quorvane
