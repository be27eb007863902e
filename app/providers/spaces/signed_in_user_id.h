#pragma once
// The signed-in member's id for a permission check: read once, not
// watched, so a check does not rebuild when the member changes. None when
// no member is signed in.
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The id the session store holds; while it is still being read, the
// answer waits for it. A failure (nobody signed in) answers none.
platform::Future<std::optional<std::string>> signedInUserId(platform::Ref ref);

}  // namespace quorvane
