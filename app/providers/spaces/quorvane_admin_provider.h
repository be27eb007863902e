#pragma once
// Whether the signed-in member is a platform administrator: false for a
// member whose record is not on the product team, otherwise the sign-on
// service's answer. Pending while the lookup runs.
#include <string>

#include "platform/state/provider_types.h"

namespace quorvane {

// The sign-on service's path for the administrator check of `memberId`.
std::string quorvaneAdminPath(const std::string& memberId);

// 403 answers false; any other failure fails the provider.
extern const platform::FutureProvider<bool> isQuorvaneAdminProvider;
// Creating a space is for administrators.
extern const platform::FutureProvider<bool> canCreateSpaceProvider;

}  // namespace quorvane
