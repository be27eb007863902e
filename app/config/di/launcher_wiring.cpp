#include "app/config/di/feature_wiring.h"

#include <optional>
#include <string>

#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/router/app_router.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/launcher/launcher_model.h"
#include "app/views/launcher/launcher_style.h"
#include "app/views/main/main_page.h"

namespace quorvane {

void wireLauncher(FeatureWiring& wiring) {
    // The launcher's layers around the routed pages.
    wiring.layers.floatingLauncherRouted = [](Gtk::Widget& child, platform::Router&) {
        return FloatingLauncherLayer::routed(child);
    };
    wiring.layers.floatingLauncherLayer = [](Gtk::Widget& child, platform::Router& router) -> Gtk::Widget* {
        auto* launcher = Gtk::make_managed<FloatingLauncher>(routerPathFor(router), router.weak_from_this());
        return Gtk::make_managed<FloatingLauncherLayer>(child, *launcher);
    };
    wiring.layers.launcherScrollObserver = [](Gtk::Widget& child, platform::Router&) -> Gtk::Widget* {
        return Gtk::make_managed<LauncherScrollObserver>(child);
    };
    // An action outside any navigator goes to the signed-in router.
    wiring.launcher.signedInRouter = AppRouter::authenticatedRouterConfig;
    // Every dialog, sheet and menu of the window hides the launcher; each
    // container counts its own.
    wiring.overrides.push_back(floatingLauncherSuppressionProvider.overrideWith(
        [](platform::Ref) { return FloatingLauncherSuppression::countingWindowLayers(); }));
    // A photo shown full screen hides the launcher.
    wiring.overrides.push_back(launcherFullScreenHoldOverride());
    // The phone bar's search asks the assistant, as the launcher's entry does.
    wiring.mainPageSlots.mobileAskVeska = [](Gtk::Widget& context, const std::string& origin,
                                             const std::string& text) {
        std::optional<std::string> prompt;
        if (!text.empty()) prompt = text;
        auto opening = openAskVeska(context, origin, prompt);
        (void)opening;
    };
}

}  // namespace quorvane
