#pragma once
// A notification tapped while signed out, resolved after the next sign-in:
// its data is fetched with the new session's token and its route stashed for
// the router, unless the session's push-tap generation moved on meanwhile
// (the sign-in's bound ran out), so a late answer never reaches a later
// session.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/async/future.h"

namespace quorvane {

class DirectPushRegistrar;

platform::Future<void> resolvePendingPushTap(DirectPushRegistrar& registrar, std::string accessToken,
                                             std::function<std::uint64_t()> generation,
                                             std::function<void(const std::string& route)> stash);

}  // namespace quorvane
