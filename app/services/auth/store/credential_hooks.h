#pragma once
// Fills the REST clients' credential seams from the credential store and the
// token refresh service: the bearer, the latch, the refresh through an
// outage, the last failure and the refresh failure report. The session code
// fills the rest (clearExpiredSession, sessionGeneration) and installs the
// hooks.
#include <memory>

namespace platform {
class Preferences;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

struct RestSessionHooks;
class TokenRefreshService;

// The store and the service are read from `container` at each call, so the
// hooks may be made before the preferences override is read.
void fillCredentialHooks(RestSessionHooks& hooks, platform::ProviderContainer& container);
// Over a given store and service (outside a container).
void fillCredentialHooks(RestSessionHooks& hooks, std::shared_ptr<platform::Preferences> store,
                         std::shared_ptr<TokenRefreshService> service);

}  // namespace quorvane
