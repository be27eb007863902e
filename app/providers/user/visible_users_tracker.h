#pragma once
// Batches the loading of members whose rows just came on screen: ids
// reported within a 50 ms quiet period go out as one list, ids already held
// or already asked for never do, and while the all-users list is still
// loading the batch waits, looking again every 200 ms.
#include <optional>
#include <set>
#include <string>

#include "platform/async/event_loop.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

class VisibleUsersTracker : public platform::Notifier<std::set<std::string>>,
                            public std::enable_shared_from_this<VisibleUsersTracker> {
public:
    static constexpr platform::Duration kQuietPeriod = std::chrono::milliseconds(50);
    static constexpr platform::Duration kNotReadyRetry = std::chrono::milliseconds(200);

    ~VisibleUsersTracker() override;
    std::set<std::string> build() override;

    void addVisibleUsers(const std::set<std::string>& ids);
    // Forgets what was seen; ids already asked for stay asked for.
    void clear();

    const std::set<std::string>& attempted() const { return attempted_; }
    const std::set<std::string>& pending() const { return pending_; }

private:
    void startTimer(platform::Duration after);
    void loadStep();
    void cancelTimer();

    std::set<std::string> pending_;
    std::set<std::string> attempted_;
    std::optional<platform::TimerHandle> timer_;
};

// Kept for the session; the session reset discards it.
extern const platform::NotifierProvider<VisibleUsersTracker> visibleUsersTrackerProvider;

}  // namespace quorvane
