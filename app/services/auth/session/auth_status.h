#pragma once
// Whether a member is signed in, as computed from the stored credentials.
#include <string_view>

namespace quorvane {

// `unauthenticated` also while the displaced-session latch is set.
enum class AuthStatus { authenticated, unauthenticated, expired };

std::string_view toString(AuthStatus status);

}  // namespace quorvane
