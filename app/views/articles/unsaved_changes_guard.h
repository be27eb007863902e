#pragma once
// Stands around a page with unsaved work and asks before it is left: on
// Back or Escape (through the router's pop scope of the page) and when the
// router leaves the page's route for another location (the route's exit
// guard asks confirmRouteExit). Once the member chose to leave, or when
// nothing is unsaved, the page goes without a question.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/router/back_dispatcher.h"

namespace platform {
struct RouterState;
}

namespace quorvane {

class UnsavedChangesGuard : public Gtk::Box {
public:
    struct Params {
        // The page's test of unsaved work, asked whenever leaving is tried.
        std::function<bool()> isDirty;
        std::string title;
        std::string message;
        std::string discardLabel;
        std::optional<std::string> keepLabel{};
        // Run after the member chose to discard; its failure is ignored.
        std::function<platform::Future<void>()> onDiscard{};
        // The router page this guard stands on (RouterState::pageKey).
        std::string pageKey{};
    };
    static constexpr const char* kCancelKey = "unsaved-changes-cancel";
    static constexpr const char* kDiscardKey = "unsaved-changes-discard";
    static constexpr const char* kKeepKey = "unsaved-changes-keep";

    UnsavedChangesGuard(Params params, Gtk::Widget& page);
    ~UnsavedChangesGuard() override;

    // The question; true when the page may be left.
    platform::Future<bool> askLeave();
    bool leavingApproved() const { return approved_; }
    void approveLeaving() { approved_ = true; }
    bool asking() const { return asking_; }

    // For a route being left: the most recently registered guard of that
    // route's page asks when it is shown, its page has unsaved work and
    // leaving was not approved; every other case may leave.
    static platform::Future<bool> confirmRouteExit(platform::RouterState state);
    static std::size_t registeredCount();

protected:
    void on_map() override;
    void on_unmap() override;

private:
    platform::Future<void> onBackRefused();

    Params params_;
    bool approved_ = false;
    bool asking_ = false;
    platform::BackDispatcher::Registration popScope_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
