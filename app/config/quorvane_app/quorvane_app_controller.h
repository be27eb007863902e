#pragma once
// What the root of the visible application decides, free of widgets: which
// router runs (or the splash while an expired session is restored), where a
// member goes after signing in, which session services run, and when
// everything below is built afresh. The root widget shows what `view()`
// says and rebuilds on `onViewChanged`.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/auth/session/auth_status.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"
#include "platform/async/lifetime.h"

namespace quorvane {

enum class RootMode { splash, signedOut, signedIn };

struct RootView {
    RootMode mode = RootMode::signedOut;
    // The remount counter's value: a new value builds everything afresh.
    std::uint64_t remountKey = 0;
    bool operator==(const RootView&) const = default;
};

// What the root calls that belongs to other areas, as a value the container
// holds (quorvaneAppHooksProvider); the production wiring and tests override it.
struct QuorvaneAppHooks {
    // Resumes an authorization that waited for the sign-in (none by default).
    std::function<void(platform::ProviderContainer&)> completePendingOAuthAuthorize;
    // Where developer lines go.
    std::function<void(const std::string&)> log;

    static QuorvaneAppHooks defaults();
};

// Kept; QuorvaneAppHooks::defaults() unless overridden at the root.
extern const platform::Provider<QuorvaneAppHooks> quorvaneAppHooksProvider;

class QuorvaneAppController : public std::enable_shared_from_this<QuorvaneAppController> {
public:
    static std::shared_ptr<QuorvaneAppController> create(platform::ProviderContainer& container);
    ~QuorvaneAppController();

    const RootView& view() const { return view_; }
    // Runs whenever the view changes.
    std::function<void(const RootView&)> onViewChanged;

    // A location the platform asks to open. While the splash shows it is
    // stashed for after sign-in and counts as handled; otherwise it is not
    // handled here.
    bool routeRequested(const std::string& path, const std::string& query = {}, const std::string& fragment = {});

    // The session services running now, by name.
    std::vector<std::string> runningServices() const;

    // Computes the view again (the widget calls it on every rebuild cause).
    void rebuild();

private:
    explicit QuorvaneAppController(platform::ProviderContainer& container);
    void start();
    AuthStatus currentStatus();
    bool restoreRunning();
    void onStatusChanged(const AuthStatus* previous, AuthStatus next);
    void keepServicesAlive();
    void stopServices();
    void log(const std::string& line) const;

    platform::ProviderContainer& container_;
    RootView view_;
    bool built_ = false;
    platform::ProviderSubscription status_;
    platform::ProviderSubscription restore_;
    std::uint64_t endedListener_ = 0;
    std::uint64_t remountListener_ = 0;
    struct Running {
        std::string name;
        platform::ProviderSubscription subscription;
    };
    std::vector<Running> services_;
    bool deferredAttemptPending_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
