#pragma once
// Stands around a form page (creating or editing a case or an article) and
// asks before work the member has not saved is lost: on Back or Escape
// (a pop scope of the page's router) and when the router leaves the page's
// route for another location (the route's exit hook asks
// UnsavedChangesGuard::confirmRouteExit). Once the member chose to leave,
// or when nothing is unsaved, the page goes without a question.
//
// A page wraps its content and gives its own test and texts:
//
//   auto* guard = Gtk::make_managed<UnsavedChangesGuard>(
//       UnsavedChangesGuard::Params{.isDirty = [this] { return hasUnsavedChanges(); },
//                                   .title = "Discard your changes?",
//                                   .message = "Any photos you added or removed ...",
//                                   .discardLabel = "Discard"},
//       *content);
//   pack_start(*guard, Gtk::PACK_EXPAND_WIDGET);
//
// and its route declares the exit hook (`onExit` returning
// routerHooksOf(ctx)->confirmRouteExit(ctx, state), with
// `exitGuardAsksUser`), whose production form is confirmRouteExit below.
// The guard finds its page by the route it stands on; nothing else is
// wired. Every guard alive is on one process-wide list, in the order they
// were made; a guard leaves it when it is destroyed, and a question it has
// open closes with it (as Cancel), so nothing outlives its page.
#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <memory>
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
        // The destructive choice; every page says "Discard".
        std::string discardLabel = "Discard";
        // When given, the question also offers to leave keeping the work
        // (a device draft): Cancel, Discard and this, in that order.
        std::optional<std::string> keepLabel{};
        // Run and awaited after the member chose to discard; its failure
        // is ignored and the page still goes.
        std::function<platform::Future<void>()> onDiscard{};
        // Whether Back is intercepted at all (see setEnabled).
        bool enabled = true;
    };
    // Keys of the question's buttons (widget names and accessible ids).
    static constexpr const char* kCancelKey = "unsaved-changes-cancel";
    static constexpr const char* kDiscardKey = "unsaved-changes-discard";
    static constexpr const char* kKeepKey = "unsaved-changes-keep";
    static constexpr const char* kName = "unsaved-changes-guard";

    enum class Choice { cancel, discard, keep };

    UnsavedChangesGuard(Params params, Gtk::Widget& page);
    ~UnsavedChangesGuard() override;

    // Off, Back closes the page without asking; on (the default), a Back
    // with unsaved work asks, and one without closes the page at once.
    // Route changes ask whenever isDirty answers true.
    void setEnabled(bool enabled) { params_.enabled = enabled; }
    // The question's texts from now on (a page whose work got stored).
    void setQuestion(std::string title, std::string message, std::optional<std::string> keepLabel) {
        params_.title = std::move(title);
        params_.message = std::move(message);
        params_.keepLabel = std::move(keepLabel);
    }
    const std::string& questionTitle() const { return params_.title; }
    const std::string& questionMessage() const { return params_.message; }
    const std::optional<std::string>& keepLabel() const { return params_.keepLabel; }
    bool enabled() const { return params_.enabled; }

    // Set once the member agreed to leave (or left with nothing unsaved);
    // from then on the page goes without asking.
    bool leaveApproved() const { return leave_; }
    // After the page's work is saved: it goes without asking.
    void approveLeaving() { leave_ = true; }
    // On screen, with unsaved work, and leaving not yet approved.
    bool needsPrompt() const;
    // Whether this guard's question is on screen.
    bool asking() const { return asking_; }

    // Shows the question; true when the member chose to leave (discard,
    // after the discard action has run, or keep). Does not approve leaving
    // by itself.
    platform::Future<bool> askLeave();

    // The router's exit hook for the state of the route being left: the
    // newest guard on screen whose page is that route's page asks when it
    // needs to, and leaving is approved on yes. No such guard, or nothing
    // to ask: true. While a question asked here is open, a further call
    // answers false at once. A failure while asking is passed on.
    static platform::Future<bool> confirmRouteExit(platform::RouterState state);

    // The guards alive, and whether a route-exit question is open.
    static std::size_t activeCount();
    static bool routeQuestionOpen();

protected:
    void on_map() override;

private:
    platform::Future<void> onBackRefused();
    platform::Future<Choice> ask();
    void closePage();

    Params params_;
    bool leave_ = false;
    bool asking_ = false;
    // Closes the question on screen, if any.
    std::function<void()> closeQuestion_;
    platform::BackDispatcher::Registration popScope_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
