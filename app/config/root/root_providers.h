#pragma once
// The providers at the root of the state container that the start-up
// overrides, and the build's application identifier.
#include <memory>
#include <optional>
#include <string>

#include "platform/state/provider_types.h"

namespace platform {
class Preferences;
}

namespace quorvane {

class WindowPreferences;

// The preferences instance. No value of its own: the start-up overrides it,
// so a container the start-up did not create cannot read preferences.
extern const platform::Provider<std::shared_ptr<platform::Preferences>> sharedPreferencesProvider;

// The full-screen flag the window was restored with (false by default).
extern const platform::StateProvider<bool> fullscreenProvider;

// The saved window preferences, or null (the default).
extern const platform::StateProvider<std::shared_ptr<WindowPreferences>> windowPreferencesProvider;

// The product's own OAuth client identifier, or nothing.
extern const platform::Provider<std::optional<std::string>> quorvaneApplicationIdProvider;

}  // namespace quorvane
