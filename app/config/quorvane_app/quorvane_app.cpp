#include "app/config/quorvane_app/quorvane_app.h"

#include <gtkmm/container.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/snack_bar_hosts.h"
#include "app/config/router/app_router.h"
#include "app/config/theme/theme_provider.h"
#include "app/services/auth/session/idle_auto_logoff.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/popover_accessibility.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/discard_child.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

constexpr const char* kBoundaryName = "app-screenshot-boundary";

Gtk::Widget* applyLayer(const RootLayerHooks::Layer& layer, Gtk::Widget& child, platform::Router& router) {
    if (!layer) return &child;
    Gtk::Widget* wrapped = layer(child, router);
    return wrapped ? wrapped : &child;
}

Gtk::Widget* splash() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->set_name("session-restore-splash");
    box->get_style_context()->add_class("q-page");
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(36, 36);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_vexpand(true);
    spinner->start();
    box->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    box->show_all();
    return box;
}

}  // namespace

std::string responsiveBreakpointFor(int width) {
    if (width <= 550) return "MOBILE";
    if (width <= 1000) return "TABLET";
    return "DESKTOP";
}

const platform::Provider<RootLayerHooks> rootLayerHooksProvider("rootLayerHooksProvider",
                                                                [](platform::Ref) { return RootLayerHooks{}; },
                                                                platform::Lifetime::kept);

QuorvaneApp::QuorvaneApp(platform::ProviderContainer& container)
    : Glib::ObjectBase("QuorvaneApp"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("quorvane-app");
    platform::ProviderScope::attach(*this, container_);
    theme_ = std::make_unique<RootThemeBinding>(container_);

    // The notices wrap the layers: a notice raised from a sheet or dialog
    // finds them and shows above it, not under its scrim.
    snackbars_ = Gtk::make_managed<platform::SnackbarHost>();
    snackbars_->set_hexpand(true);
    snackbars_->set_vexpand(true);
    overlays_ = Gtk::make_managed<platform::OverlayHost>();
    snackbars_->add(*overlays_);
    pack_start(*snackbars_, Gtk::PACK_EXPAND_WIDGET);
    messenger_ = std::make_unique<RootSnackbarMessenger>(*snackbars_, [this] { return pageOnScreen(); });
    show_all_children();

    signal_hierarchy_changed().connect([this](Gtk::Widget*) { attachToWindow(); });

    controller_ = QuorvaneAppController::create(container_);
    controller_->onViewChanged = [this](const RootView& view) { showView(view); };
    showView(controller_->view());
}

QuorvaneApp::~QuorvaneApp() {
    showsSignedInShell(false);
    routeRequests_.close();
    controller_->onViewChanged = nullptr;
    idleLogoff_.reset();
    messenger_.reset();
}

// The sign-out asks whether the signed-in pages have really gone.
void QuorvaneApp::showsSignedInShell(bool shown) {
    platform::bestEffort("signed-in shell flag",
                         [&] { platform::notifier(container_, signedInShellShownProvider)->setState(shown); });
}

void QuorvaneApp::attachToWindow() {
    if (idleLogoff_) return;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window || !window->get_is_toplevel()) return;
    // The desktop signs an idle member out; a signed-out window is never acted on.
    idleLogoff_ = std::make_unique<IdleAutoLogoff>(*window, desktopIdleLogoffConfig(container_));
}

std::string QuorvaneApp::breakpoint() const {
    return responsiveBreakpointFor(boundary_ ? boundary_->get_allocated_width() : get_allocated_width());
}

Gtk::Widget* QuorvaneApp::wrap(Gtk::Widget& routed, platform::Router& router, bool signedIn) {
    const RootLayerHooks hooks = platform::read(container_, rootLayerHooksProvider);
    Gtk::Widget* w = applyLayer(hooks.floatingLauncherRouted, routed, router);
    // The breakpoints are read from the boundary's width; bug reports
    // capture this box.
    auto* boundary = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    boundary->set_name(kBoundaryName);
    boundary->pack_start(*w, Gtk::PACK_EXPAND_WIDGET);
    boundary->show();
    boundary_ = boundary;
    w = applyLayer(hooks.userActivityListener, *boundary, router);
    if (!signedIn) return w;
    w = applyLayer(hooks.pendingInvitationRecovery, *w, router);
    w = applyLayer(hooks.floatingLauncherLayer, *w, router);
    w = applyLayer(hooks.launcherScrollObserver, *w, router);
    return applyLayer(hooks.piiPledgeGate, *w, router);
}

bool QuorvaneApp::pageOnScreen() const {
    if (swapping_ || !navigator_ || !navigator_->get_mapped()) return false;
    auto* stack = dynamic_cast<Gtk::Stack*>(navigator_);
    Gtk::Widget* page = stack ? stack->get_visible_child() : nullptr;
    return page && page->get_mapped();
}

void QuorvaneApp::showView(const RootView& view) {
    // The root messenger waits while the router tree is swapped.
    struct Swap {
        bool& flag;
        explicit Swap(bool& f) : flag(f) { flag = true; }
        ~Swap() { flag = false; }
    } swap(swapping_);
    routeRequests_.close();
    if (content_) {
        // Dialogs and sheets belong to the tree being replaced.
        overlays_->closeAll();
        platform::discardChild(*overlays_, *content_);
        content_ = nullptr;
        navigator_ = nullptr;
        boundary_ = nullptr;
    }
    if (view.mode == RootMode::splash) {
        showsSignedInShell(false);
        content_ = splash();
        // Locations the platform asks to open now wait for the sign-in.
        std::weak_ptr<QuorvaneAppController> weak = controller_;
        routeRequests_ = platform::RouteRequests::addObserver([weak](const platform::RouteRequest& r) {
            auto controller = weak.lock();
            return controller && controller->routeRequested(r.path, r.query, r.fragment);
        });
    } else {
        const bool signedIn = view.mode == RootMode::signedIn;
        showsSignedInShell(signedIn);
        std::shared_ptr<platform::Router> router =
            signedIn ? AppRouter::authenticatedRouterConfig(container_) : AppRouter::loginRouterConfig(container_);
        router->attachContainer(&container_);
        navigator_ = platform::createNavigator(router);
        navigator_->set_name(signedIn ? "signed-in-router" : "signed-out-router");
        navigator_->set_hexpand(true);
        navigator_->set_vexpand(true);
        navigator_->show();
        content_ = wrap(*navigator_, *router, signedIn);
        // A location the platform asks to open goes through the shown
        // router: signed in it opens, signed out the router keeps it for
        // after the sign-in.
        std::weak_ptr<platform::Router> weakRouter = router;
        routeRequests_ = platform::RouteRequests::addObserver([weakRouter](const platform::RouteRequest& r) {
            auto shown = weakRouter.lock();
            if (!shown) return false;
            shown->go(r.location());
            return true;
        });
    }
    overlays_->add(*content_);
    // Only show(): the pages decide themselves which of their parts show.
    content_->show();
}

QuorvaneApp* mountQuorvaneApp(Gtk::Widget& view, platform::ProviderContainer& container) {
    auto* host = dynamic_cast<Gtk::Container*>(&view);
    if (!host) return nullptr;
    // Before any page makes a popover.
    platform::guardPopoverAccessibles();
    a11y::guardReleasedNodes();
    for (Gtk::Widget* child : host->get_children()) platform::discardChild(*host, *child);
    auto* app = Gtk::make_managed<QuorvaneApp>(container);
    host->add(*app);
    app->show();
    return app;
}

}  // namespace quorvane
