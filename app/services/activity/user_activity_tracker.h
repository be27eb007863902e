#pragma once
// Whether the application is in front and whether the member works in it
// right now: one source for the polling service and the realtime streams.
#include <memory>

#include "platform/async/event_loop.h"
#include "platform/async/stream.h"
#include "platform/state/provider_types.h"
#include "platform/ui/app_lifecycle.h"

namespace quorvane {

// The tracker's own window state, not the toolkit's.
enum class AppLifecycleState { active, inactive, background, paused, detached };
enum class UserActivityLevel { active, viewing, idle };

const char* toString(AppLifecycleState state);
const char* toString(UserActivityLevel level);

class UserActivityTracker {
public:
    static constexpr platform::Duration kCheckInterval = std::chrono::seconds(30);
    static constexpr platform::Duration kIdleAfter = std::chrono::seconds(300);
    static constexpr platform::Duration kViewingAfter = std::chrono::seconds(60);

    // The process's tracker, made on first use on the current loop and never
    // disposed.
    static UserActivityTracker& instance();

    // A tracker of its own on `loop` (the instance, and tests).
    explicit UserActivityTracker(platform::EventLoop& loop);
    ~UserActivityTracker();
    UserActivityTracker(const UserActivityTracker&) = delete;
    UserActivityTracker& operator=(const UserActivityTracker&) = delete;

    // Changes only, delivered in a later microtask; nothing is replayed.
    platform::Stream<AppLifecycleState> appLifecycleStream() const { return lifecycle_.stream(); }
    platform::Stream<UserActivityLevel> userActivityStream() const { return activity_.stream(); }

    AppLifecycleState currentAppState() const { return appState_; }
    UserActivityLevel currentActivityLevel() const { return level_; }

    void recordActivity();
    void recordActiveInteraction();
    // The toolkit's lifecycle callback.
    void didChangeAppLifecycleState(platform::AppLifecycleState state);

private:
    void checkActivityLevel();
    void scheduleCheck();
    void updateAppState(AppLifecycleState next);
    void updateUserActivity(UserActivityLevel next);

    platform::EventLoop& loop_;
    AppLifecycleState appState_ = AppLifecycleState::active;
    UserActivityLevel level_ = UserActivityLevel::viewing;
    platform::MonoTime checksFrom_;
    platform::MonoTime lastActivity_;
    platform::StreamController<AppLifecycleState> lifecycle_{platform::StreamController<AppLifecycleState>::Kind::broadcast};
    platform::StreamController<UserActivityLevel> activity_{platform::StreamController<UserActivityLevel>::Kind::broadcast};
    platform::TimerHandle timer_;
};

// The tracker the services read: the process instance unless overridden
// (tests give each container a tracker on their own loop). Kept alive.
extern const platform::Provider<UserActivityTracker*> userActivityTrackerProvider;

}  // namespace quorvane
