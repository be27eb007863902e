#pragma once
// The providers that outlive a member's session. Every other provider is
// per-member: the end of a session (sign-out, expiry, displacement, idle
// log-off) and every sign-in drop its state, so nothing built for one member
// reaches the next. A provider joins this list only when it holds nothing of
// a member: configuration of the process, the transport, the session
// machinery itself.
#include <set>
#include <string>

#include "platform/state/provider_types.h"

namespace platform {
class ProviderDefBase;
}

namespace quorvane {

// The names of the app-wide providers and families.
const std::set<std::string>& appWideProviderNames();
bool isAppWideProvider(const platform::ProviderDefBase& def);

}  // namespace quorvane
