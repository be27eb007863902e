#include "app/config/di/feature_wiring.h"

#include <optional>
#include <string>

#include "app/config/quorvane_app/quorvane_app.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/main/main_page.h"

namespace quorvane {

void wireLauncher(FeatureWiring& wiring) {
    addFloatingLauncherLayers(wiring.layers);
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
