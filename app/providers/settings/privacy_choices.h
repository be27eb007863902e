#pragma once
// The member's privacy choices as the privacy endpoint keeps them. The
// wiring fills the provider from the privacy controls; its readers treat a
// value that is loading or failed as absent and keep their own defaults.
#include "app/models/privacy/privacy_records.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::FutureProvider<PrivacyChoices> privacyChoicesProvider;

}  // namespace quorvane
