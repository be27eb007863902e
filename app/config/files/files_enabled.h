#pragma once
// The Files switch: whether the member's Files are offered (the
// navigation's Files entries, the Save-to sheet's Files destination). A
// build setting, not a remote flag; off unless the build says "true" or,
// with the setting left empty, the app runs in the development flavour.
#include <optional>
#include <string_view>

#include "app/flavors.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The switch for a setting and a flavour: "true" (trimmed, any case) is on,
// an empty setting is on in the development flavour, anything else off.
bool filesEnabledFrom(std::string_view setting, std::optional<Flavor> flavor);

extern const platform::Provider<bool> filesEnabledProvider;

}  // namespace quorvane
