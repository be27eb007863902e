#pragma once
// Whether the signed-in member is a platform administrator, through the
// space permission checker: false without a signed-in member id, false for
// a loaded member who is not product staff (no request), otherwise the
// sign-on service's answer. A failed lookup is the provider's error.
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::FutureProvider<bool> isQuorvaneAdminProvider;
// Creating a space is for administrators: built exactly as the check above.
extern const platform::FutureProvider<bool> canCreateSpaceProvider;

}  // namespace quorvane
