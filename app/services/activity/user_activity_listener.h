#pragma once
// Feeds the member's input into the activity tracker: pointer presses,
// scrolls and key presses (not repeats) inside its child, at most one report
// every 5 seconds, never taking an event from the widget it is for. It also
// tells the tracker how its window's lifecycle changes.
#include <memory>
#include <optional>
#include <set>

#include "platform/async/event_loop.h"
#include "platform/async/stream.h"
#include "platform/ui/pass_through_bin.h"

namespace platform {
class AppLifecycle;
class InputObserver;
struct InputEvent;
}  // namespace platform

namespace quorvane {

class UserActivityTracker;

class UserActivityListener : public platform::PassThroughBin {
public:
    static constexpr platform::Duration kReportEvery = std::chrono::seconds(5);

    UserActivityListener(Gtk::Widget& child, UserActivityTracker& tracker);
    ~UserActivityListener() override;

private:
    void attachToWindow();
    void onInput(const platform::InputEvent& event);
    bool eventIsInside() const;
    void report();

    UserActivityTracker& tracker_;
    std::unique_ptr<platform::InputObserver> observer_;
    std::unique_ptr<platform::AppLifecycle> lifecycle_;
    platform::StreamSubscription lifecycleSub_;
    void* window_ = nullptr;
    std::set<unsigned> keysDown_;
    std::optional<platform::MonoTime> lastReport_;
};

}  // namespace quorvane
