#pragma once
// The session store, the preferences instance that keeps the credentials in
// the keyring (the start-up opens it and puts it in the root container), and
// the latch-aware credential reads that every part of the application uses.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace platform {
class Preferences;
class ProviderContainer;
}

namespace quorvane {

// Whether the credentials go to the keyring; true on the desktop.
bool useSecureCredentialStorage();

// Wraps the platform's preferences instance in the credential store (without
// the first-install clean-up) and answers it. Never fails.
platform::Future<std::shared_ptr<platform::Preferences>> openSessionPreferences(
    std::shared_ptr<platform::Preferences> platformPreferences);

// The session store the container holds (sharedPreferencesProvider); null
// without a container or in one the start-up did not give a store.
std::shared_ptr<platform::Preferences> sessionStoreOf(platform::ProviderContainer* container);

// The displaced-session latch: set while the stored credentials belong to
// another account signed in elsewhere. Changed only by the session code.
bool displacedSessionLatched();
void setDisplacedSessionLatch(bool set);

// The stored credential, or none while absent, empty or latched.
std::optional<std::string> currentBearer(const platform::Preferences& store);
std::optional<std::string> currentUid(const platform::Preferences& store);
std::optional<std::string> currentRefreshToken(const platform::Preferences& store);

}  // namespace quorvane
