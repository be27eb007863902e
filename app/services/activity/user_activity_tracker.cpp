#include "app/services/activity/user_activity_tracker.h"

#include <algorithm>
#include <cstdint>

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

UserActivityTracker::UserActivityTracker(platform::EventLoop& loop)
    : loop_(loop), checksFrom_(loop.now()), lastActivity_(loop.now()) {
    scheduleCheck();
}

UserActivityTracker::~UserActivityTracker() { timer_.cancel(); }

void UserActivityTracker::recordActivity() {
    lastActivity_ = loop_.now();
    updateUserActivity(UserActivityLevel::viewing);
    scheduleCheck();
}

void UserActivityTracker::recordActiveInteraction() {
    lastActivity_ = loop_.now();
    updateUserActivity(UserActivityLevel::active);
    scheduleCheck();
}

// The checks keep their 30 s beat from the tracker's creation, but only the
// one that changes the level is armed: one that would find nothing to change
// (an idle member, a window not in front, input too recent) is skipped.
void UserActivityTracker::scheduleCheck() {
    timer_.cancel();
    if (appState_ != AppLifecycleState::active || level_ == UserActivityLevel::idle) return;
    const platform::MonoTime due = lastActivity_ + (level_ == UserActivityLevel::active ? kViewingAfter : kIdleAfter);
    const platform::MonoTime now = loop_.now();
    // The first beat at or after `due`, and never one that has passed.
    auto beat = std::max<std::int64_t>(1, (due - checksFrom_ + kCheckInterval - platform::Duration(1)) / kCheckInterval);
    if (checksFrom_ + beat * kCheckInterval <= now) beat = (now - checksFrom_) / kCheckInterval + 1;
    timer_ = loop_.postDelayed(checksFrom_ + beat * kCheckInterval - now, [this] {
        checkActivityLevel();
        scheduleCheck();
    });
}

void UserActivityTracker::didChangeAppLifecycleState(platform::AppLifecycleState state) {
    switch (state) {
        case platform::AppLifecycleState::resumed:
            recordActivity();
            updateAppState(AppLifecycleState::active);
            break;
        case platform::AppLifecycleState::inactive: updateAppState(AppLifecycleState::inactive); break;
        case platform::AppLifecycleState::hidden: updateAppState(AppLifecycleState::background); break;
        case platform::AppLifecycleState::paused: updateAppState(AppLifecycleState::paused); break;
        case platform::AppLifecycleState::detached: updateAppState(AppLifecycleState::detached); break;
    }
    scheduleCheck();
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
