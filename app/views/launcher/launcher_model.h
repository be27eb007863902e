#pragma once
// What the floating launcher offers and hands on: its actions, the member's
// choice, the suggested prompts and the wording for the page, the
// conversations to resume, and the seams through which the assistant and
// the support area take over (launcherAssistantProvider and
// launcherSupportProvider, overridden at the root by the areas that fill them
// and by tests).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/veska_chat/components/veska_session_summary.h"
#include "app/views/veska_chat/controller/veska_intent.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

// Callbacks told of a change. add() answers the function that removes the
// callback again; it may outlive the list.
class ChangeListeners {
public:
    ChangeListeners();
    std::function<void()> add(std::function<void()> onChange);
    void notify() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

enum class LauncherAction { askVeska, requestFeature, reportBug };

struct LauncherActionInfo {
    LauncherAction value;
    int index;
    std::string id;
    std::string title;
    std::string subtitle;
    std::string icon;
};
const std::vector<LauncherActionInfo>& launcherActions();
const LauncherActionInfo& launcherActionInfo(LauncherAction action);
// "floating_launcher_action_" and the action's id.
std::string launcherItemKey(LauncherAction action);

struct LauncherSelection {
    LauncherAction action = LauncherAction::askVeska;
    std::optional<std::string> prompt{};
    std::optional<std::string> sessionId{};
    bool openHistory = false;
    bool useRouteContext = false;
    bool operator==(const LauncherSelection&) const = default;

    static LauncherSelection shortcut() { return {LauncherAction::reportBug, {}, {}, false, true}; }
    static LauncherSelection history() { return {LauncherAction::askVeska, {}, {}, true, false}; }
    static LauncherSelection plainAssistant() { return {LauncherAction::askVeska, {}, {}, false, false}; }
};

struct LauncherChip {
    std::string label;
    std::string prompt;
    std::string icon;
    bool operator==(const LauncherChip&) const = default;
};

struct LauncherContext {
    std::string headline;
    std::string continueHeadline;
    std::string supportText;
    std::string composerHint;
    std::vector<LauncherChip> chips;
    std::optional<std::string> contextLabel;
    std::optional<std::string> contextIcon;
    bool operator==(const LauncherContext&) const = default;
};

// The wording for a location: a case, a space, a colleague or nothing. The
// member's own profile (`self`'s id or handle) is no colleague's.
LauncherContext launcherContextFor(const std::string& location,
                                   const std::optional<std::string>& selfId = std::nullopt,
                                   const std::optional<std::string>& selfHandle = std::nullopt);
// The signed-in member's id and handle, when loaded.
std::pair<std::optional<std::string>, std::optional<std::string>> launcherSelf(platform::ProviderContainer* container);

// -- the assistant's side ------------------------------------------------------

// The assistant controller as the launcher sees it. Until the assistant is
// wired in nothing is loaded and the list stays empty.
class LauncherAssistant {
public:
    LauncherAssistant();
    // The member's sessions as the server lists them.
    const std::vector<nlohmann::ordered_json>& sessions() const { return *sessions_; }
    void setSessions(VeskaSessions sessions);
    // Returns the function that stops the listening. While anything
    // listens, `follow` keeps the session list current.
    std::function<void()> listen(std::function<void()> onChange);
    void refreshSessions();

    // Loads the member's conversations into setSessions; unset: nothing.
    std::function<void()> refresh;
    // Starts following the assistant's session list; answers the function
    // that stops it. Unset: nothing is followed.
    std::function<std::function<void()>()> follow;
    // Hands an intent to the assistant page; unset: dropped.
    std::function<void(const VeskaIntent&)> requestIntent;
    // Opens the case assistant sheet; completes when it closes. Unset: at once.
    std::function<platform::Future<void>(Gtk::Widget& context, const std::string& caseId,
                                         const std::optional<std::string>& seedPrompt)>
        showAskVeskaSheet;

private:
    struct Following;
    VeskaSessions sessions_;
    ChangeListeners listeners_;
    std::shared_ptr<Following> following_;
};

// -- the support area's side -----------------------------------------------------

struct LauncherSupport {
    // The bug report for the page at `location`; completes when it closes.
    std::function<platform::Future<void>(Gtk::Widget& context, const std::string& location)> openBugReportDialog;
    std::function<platform::Future<void>(Gtk::Widget& context)> openFeatureRequestDialog;
    // A breadcrumb of a press that matters for support.
    std::function<void(const std::string& name)> captureUIEvent;
    // The container's signed-in router, for an action taken outside any
    // navigator; none until the launcher's wiring puts the routers in.
    std::function<std::shared_ptr<platform::Router>(platform::ProviderContainer& container)> signedInRouter;

    // No dialogs and no router; the breadcrumbs go to error reporting.
    static LauncherSupport defaults();
};

// Kept; one assistant with nothing loaded unless overridden at the root.
extern const platform::Provider<std::shared_ptr<LauncherAssistant>> launcherAssistantProvider;
// Kept; LauncherSupport::defaults() unless overridden at the root.
extern const platform::Provider<LauncherSupport> launcherSupportProvider;

// The container a launcher action at `context` works in: that of the
// context's router, else the window's. The launcher sits outside the
// navigator, so either may be the one that answers.
platform::ProviderContainer* launcherContainerOf(Gtk::Widget& context);
// What `container` holds; outside any container the defaults (an assistant
// of its own with nothing loaded).
std::shared_ptr<LauncherAssistant> launcherAssistantOf(platform::ProviderContainer* container);
LauncherSupport launcherSupportOf(platform::ProviderContainer* container);

}  // namespace quorvane
