#pragma once
// Whether dropped and picked files are re-encoded before they are staged.
// A constant of the build, not a remote flag: off, so they stay as picked.
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<bool> dropImageDownscaleEnabledProvider;

}  // namespace quorvane
