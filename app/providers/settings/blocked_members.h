#pragma once
// The member's blocked members. Until the privacy area overrides it the
// list never arrives, so what counts them shows nothing.
#include <string>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::FutureProvider<std::vector<std::string>> blockedMembersProvider;

}  // namespace quorvane
