#include "app/config/root/root_providers.h"

#include "app/flavors.h"
#include "app/utils/window.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

using namespace platform;

const Provider<std::shared_ptr<Preferences>> sharedPreferencesProvider =
    Provider<std::shared_ptr<Preferences>>::unimplemented("sharedPreferencesProvider", Lifetime::kept);

const StateProvider<bool> fullscreenProvider("fullscreenProvider", [](Ref) { return false; }, Lifetime::kept);

const StateProvider<std::shared_ptr<WindowPreferences>> windowPreferencesProvider(
    "windowPreferencesProvider", [](Ref) { return std::shared_ptr<WindowPreferences>(); }, Lifetime::kept);

const Provider<std::optional<std::string>> quorvaneApplicationIdProvider(
    "quorvaneApplicationIdProvider", [](Ref) { return resolveQuorvaneApplicationId(F::appFlavor); }, Lifetime::kept);

}  // namespace quorvane
