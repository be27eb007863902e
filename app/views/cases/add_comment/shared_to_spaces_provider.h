#pragma once
// The spaces a post is shared to, in the server's order.
#include <string>
#include <vector>

#include "app/models/postable/postable_space.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

using SharedToSpacesFamily = platform::FutureProviderFamily<std::vector<PostableSpace>, std::string>;
extern const SharedToSpacesFamily sharedToSpacesProvider;

}  // namespace quorvane
