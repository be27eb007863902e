#include "app/services/activity/user_activity_tracker.h"

#include "platform/state/providers.h"

namespace quorvane {

const char* toString(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::active: return "active";
        case AppLifecycleState::inactive: return "inactive";
        case AppLifecycleState::background: return "background";
        case AppLifecycleState::paused: return "paused";
        case AppLifecycleState::detached: return "detached";
    }
    return "active";
}

const char* toString(UserActivityLevel level) {
    switch (level) {
        case UserActivityLevel::active: return "active";
        case UserActivityLevel::viewing: return "viewing";
        case UserActivityLevel::idle: return "idle";
    }
    return "viewing";
}

UserActivityTracker& UserActivityTracker::instance() {
    // The process has one loop; a test program makes a loop per test, and
    // each gets a tracker of its own (the earlier ones are never disposed).
    static UserActivityTracker* tracker = nullptr;
    static std::weak_ptr<platform::EventLoop::ThreadLink> trackerLoop;
    platform::EventLoop& loop = platform::EventLoop::current();
    if (!tracker || trackerLoop.expired() || trackerLoop.lock() != loop.threadLink()) {
        tracker = new UserActivityTracker(loop);
        trackerLoop = loop.threadLink();
    }
    return *tracker;
}

UserActivityTracker::UserActivityTracker(platform::EventLoop& loop) : loop_(loop), lastActivity_(loop.now()) {
    timer_ = loop_.postPeriodic(kCheckInterval, [this] { checkActivityLevel(); });
}

UserActivityTracker::~UserActivityTracker() { timer_.cancel(); }

void UserActivityTracker::recordActivity() {
    lastActivity_ = loop_.now();
    updateUserActivity(UserActivityLevel::viewing);
}

void UserActivityTracker::recordActiveInteraction() {
    lastActivity_ = loop_.now();
    updateUserActivity(UserActivityLevel::active);
}

void UserActivityTracker::didChangeAppLifecycleState(platform::AppLifecycleState state) {
    switch (state) {
        case platform::AppLifecycleState::resumed:
            recordActivity();
            updateAppState(AppLifecycleState::active);
            return;
        case platform::AppLifecycleState::inactive: updateAppState(AppLifecycleState::inactive); return;
        case platform::AppLifecycleState::hidden: updateAppState(AppLifecycleState::background); return;
        case platform::AppLifecycleState::paused: updateAppState(AppLifecycleState::paused); return;
        case platform::AppLifecycleState::detached: updateAppState(AppLifecycleState::detached); return;
    }
}

void UserActivityTracker::checkActivityLevel() {
    if (appState_ != AppLifecycleState::active) return;
    const platform::Duration elapsed = loop_.now() - lastActivity_;
    if (elapsed >= kIdleAfter)
        updateUserActivity(UserActivityLevel::idle);
    else if (elapsed >= kViewingAfter && level_ == UserActivityLevel::active)
        updateUserActivity(UserActivityLevel::viewing);
}

void UserActivityTracker::updateAppState(AppLifecycleState next) {
    if (next == appState_) return;
    appState_ = next;
    lifecycle_.add(next);
}

void UserActivityTracker::updateUserActivity(UserActivityLevel next) {
    if (next == level_) return;
    level_ = next;
    activity_.add(next);
}

const platform::Provider<UserActivityTracker*> userActivityTrackerProvider(
    "userActivityTrackerProvider", [](platform::Ref) { return &UserActivityTracker::instance(); },
    platform::Lifetime::kept);

}  // namespace quorvane
