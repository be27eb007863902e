#pragma once
// Refreshes, before the signed-in screens appear, a stored session whose
// access token expired while the application was closed.
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

enum class StartupSessionOutcome { notNeeded, refreshed, failed };

// One refresh through the coordinator, without the outage retries. A refused
// refresh token ends the session ("Your session expired. Please sign in
// again.", no route stash); any other failure leaves the session stored and
// expired.
platform::Future<StartupSessionOutcome> restoreStartupSession(platform::ProviderContainer& container);

inline constexpr const char* kStartupSessionExpiredMessage = "Your session expired. Please sign in again.";

// Runs once per container and keeps its outcome; marks the start and end of
// the restore in the start-up journey trace.
extern const platform::FutureProvider<StartupSessionOutcome> startupSessionRestoreProvider;

}  // namespace quorvane
