#pragma once
// The root of the visible application: it runs the signed-in or the
// signed-out router by session state (a plain splash while an expired
// session is restored), builds everything below afresh when the remount
// counter moves, and wraps the routed pages in the application-wide
// layers: in-window dialogs, snackbars, the screenshot boundary, the
// responsive breakpoints and, on the desktop, the idle log-off.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/router/route_requests.h"
#include "platform/state/provider_types.h"

namespace platform {
class OverlayHost;
class ProviderContainer;
class Router;
class SnackbarHost;
}  // namespace platform

namespace quorvane {

class IdleAutoLogoff;
class QuorvaneAppController;
class RootSnackbarMessenger;
class RootThemeBinding;
struct RootView;

// "MOBILE" up to 550 logical pixels, "TABLET" up to 1000, "DESKTOP" above.
std::string responsiveBreakpointFor(int width);

// Layers that other areas put around the routed pages, as a value the
// container holds (rootLayerHooksProvider, all empty by default); an empty
// one passes its child through. Each takes a managed child and answers the
// managed widget that holds it.
struct RootLayerHooks {
    using Layer = std::function<Gtk::Widget*(Gtk::Widget& child, platform::Router& router)>;
    Layer floatingLauncherRouted;     // innermost
    Layer userActivityListener;
    Layer pendingInvitationRecovery;  // signed in only
    Layer floatingLauncherLayer;      // signed in only
    Layer launcherScrollObserver;     // signed in only
    Layer piiPledgeGate;              // signed in only, outermost
};

// Kept; no layers unless overridden at the root.
extern const platform::Provider<RootLayerHooks> rootLayerHooksProvider;

class QuorvaneApp : public Gtk::Box {
public:
    explicit QuorvaneApp(platform::ProviderContainer& container);
    ~QuorvaneApp() override;

    QuorvaneAppController& controller() { return *controller_; }
    // The breakpoint of the current width.
    std::string breakpoint() const;
    // The navigator on screen, or null while the splash shows.
    Gtk::Widget* navigator() const { return navigator_; }
    platform::SnackbarHost& snackbars() { return *snackbars_; }
    platform::OverlayHost& overlays() { return *overlays_; }
    // A routed page is on screen and the routers are not being swapped: the
    // root messenger's snackbars may show.
    bool pageOnScreen() const;

private:
    void showView(const RootView& view);
    Gtk::Widget* wrap(Gtk::Widget& routed, platform::Router& router, bool signedIn);
    void attachToWindow();
    void showsSignedInShell(bool shown);

    platform::ProviderContainer& container_;
    std::unique_ptr<RootThemeBinding> theme_;
    platform::OverlayHost* overlays_ = nullptr;
    platform::SnackbarHost* snackbars_ = nullptr;
    std::unique_ptr<RootSnackbarMessenger> messenger_;
    std::shared_ptr<QuorvaneAppController> controller_;
    std::unique_ptr<IdleAutoLogoff> idleLogoff_;
    Gtk::Widget* content_ = nullptr;
    Gtk::Widget* navigator_ = nullptr;
    Gtk::Widget* boundary_ = nullptr;
    bool swapping_ = false;
    // The splash's or the shown router's hold on the platform's route requests.
    platform::BackDispatcher::Registration routeRequests_;
};

// Fills `view` (a GtkContainer) with the root widget; returns it.
QuorvaneApp* mountQuorvaneApp(Gtk::Widget& view, platform::ProviderContainer& container);

}  // namespace quorvane
