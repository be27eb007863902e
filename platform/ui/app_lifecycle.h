#pragma once
// The application's lifecycle from its window: resumed (shown and focused),
// inactive (shown, not focused), hidden and paused (minimised or not shown),
// detached (the window is gone). Changes pass through the states between,
// in order, as each listener expects.
#include <vector>

#include "platform/async/stream.h"

namespace Gtk {
class Widget;
}

namespace platform {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

const char* toString(AppLifecycleState state);

// The steps from one state to another, `to` included; empty when equal.
std::vector<AppLifecycleState> lifecycleSteps(AppLifecycleState from, AppLifecycleState to);

class AppLifecycle {
public:
    // Watches the window that holds `widget` (now or once it is added to one).
    explicit AppLifecycle(Gtk::Widget& widget);
    ~AppLifecycle();
    AppLifecycle(const AppLifecycle&) = delete;
    AppLifecycle& operator=(const AppLifecycle&) = delete;

    AppLifecycleState state() const { return state_; }
    Stream<AppLifecycleState> changes() const { return controller_.stream(); }

    // Internal.
    void refresh();
    void onWidgetDestroyed();

private:
    void watchWindow();
    void moveTo(AppLifecycleState target);

    void* widget_ = nullptr;
    void* window_ = nullptr;
    std::vector<unsigned long> windowHandlers_;
    unsigned long hierarchyHandler_ = 0;
    unsigned long destroyHandler_ = 0;
    AppLifecycleState state_ = AppLifecycleState::detached;
    StreamController<AppLifecycleState> controller_{StreamController<AppLifecycleState>::Kind::broadcast};
};

}  // namespace platform
