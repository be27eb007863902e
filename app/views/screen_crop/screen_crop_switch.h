#pragma once
// Whether the screen crop is offered at all: a text setting of the build,
// and without one the development flavour only.
#include <string_view>

#include "app/flavors.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// QUORVANE_SCREEN_CROP as the build was configured; empty by default.
std::string_view screenCropBuildSetting();

// "true" or "1" turn it on, "false" or "0" off (trimmed, any case); anything
// else leaves it to the flavour.
bool screenCropEnabledFor(Flavor flavor, std::string_view setting = screenCropBuildSetting());

// For the flavour the program runs as (unset counts as development, as
// elsewhere in the program).
extern const platform::Provider<bool> screenCropEnabledProvider;

}  // namespace quorvane
