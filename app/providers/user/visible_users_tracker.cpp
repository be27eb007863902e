#include "app/providers/user/visible_users_tracker.h"

#include "app/providers/user/user_lookups.h"
#include "platform/state/providers.h"

namespace quorvane {

VisibleUsersTracker::~VisibleUsersTracker() { cancelTimer(); }

std::set<std::string> VisibleUsersTracker::build() {
    ref().onDispose([this] {
        cancelTimer();
        attempted_.clear();
        pending_.clear();
    });
    return {};
}

void VisibleUsersTracker::cancelTimer() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

void VisibleUsersTracker::startTimer(platform::Duration after) {
    cancelTimer();
    std::weak_ptr<VisibleUsersTracker> weak = weak_from_this();
    timer_ = platform::EventLoop::current().postDelayed(after, [weak] {
        auto self = weak.lock();
        if (!self || !self->mounted()) return;
        self->timer_.reset();
        self->loadStep();
    });
}

void VisibleUsersTracker::addVisibleUsers(const std::set<std::string>& ids) {
    if (ids.empty()) return;
    std::set<std::string> fresh;
    for (const auto& id : ids)
        if (!state().count(id)) fresh.insert(id);
    if (fresh.empty()) return;
    std::set<std::string> next = state();
    next.insert(fresh.begin(), fresh.end());
    pending_.insert(fresh.begin(), fresh.end());
    setState(std::move(next));
    startTimer(kQuietPeriod);
}

void VisibleUsersTracker::loadStep() {
    std::set<std::string> batch = std::move(pending_);
    pending_.clear();
    const auto all = ref().read(allUsersControllerProvider);
    if (!all.hasValue()) {
        pending_.insert(batch.begin(), batch.end());
        startTimer(kNotReadyRetry);
        return;
    }
    std::set<std::string> known;
    for (const UserModel& m : *all.valueOrNull())
        if (m.id) known.insert(*m.id);
    if (auto me = ref().read(currentUserIdProvider)) known.insert(*me);
    std::vector<std::string> load;
    for (const auto& id : batch)
        if (!known.count(id) && !attempted_.count(id)) load.push_back(id);
    if (load.empty()) return;
    attempted_.insert(load.begin(), load.end());
    auto loadF = ref().notifier(allUsersControllerProvider)->loadMultipleUsers(std::move(load));
    // A failed load leaves its ids attempted: the tracker does not ask again.
    loadF.catchError([](std::exception_ptr) {}).ignore();
}

void VisibleUsersTracker::clear() {
    cancelTimer();
    pending_.clear();
    setState({});
}

const platform::NotifierProvider<VisibleUsersTracker> visibleUsersTrackerProvider("visibleUsersTrackerProvider",
                                                                                 platform::Lifetime::kept);

}  // namespace quorvane
