#pragma once
// The signed-in member's id, read through the latch-aware credential
// accessor of the session store.
#include <exception>
#include <optional>
#include <string>

#include "platform/state/provider_types.h"

namespace quorvane {

// The stored member id, or none.
extern const platform::Provider<std::optional<std::string>> currentUIDProvider;
// Data with the stored id; loading (looked at again every 100 ms) while
// signed in without a stored id; otherwise the error
// "User not authenticated - auth status is <status>".
extern const platform::FutureProvider<std::string> currentUIDAsyncProvider;
// The id's error says only that no member is signed in (after a sign-out).
bool isSignedOutError(const std::exception_ptr& error);

}  // namespace quorvane
