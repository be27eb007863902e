#include "app/services/auth/store/session_preferences.h"

#include "app/config/root/root_providers.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;
using platform::Preferences;

namespace {

struct Process {
    bool latch = false;
};

Process& process() {
    static Process p;
    return p;
}

std::optional<std::string> unlessLatched(const Preferences& store, const char* key) {
    if (process().latch) return std::nullopt;
    auto value = store.getString(key);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

bool useSecureCredentialStorage() { return true; }

Future<std::shared_ptr<Preferences>> openSessionPreferences(std::shared_ptr<Preferences> platformPreferences) {
    if (!useSecureCredentialStorage()) co_return platformPreferences;
    Future<std::shared_ptr<SecureCredentialPreferences>> opening = SecureCredentialPreferences::open(
        platformPreferences, std::make_shared<TesselSecureKeyValueStore>(), false);
    std::shared_ptr<Preferences> store = co_await std::move(opening);
    co_return store;
}

std::shared_ptr<Preferences> sessionStoreOf(platform::ProviderContainer* container) {
    if (!container) return nullptr;
    try {
        return platform::read(*container, sharedPreferencesProvider);
    } catch (const platform::UnimplementedError&) {
        return nullptr;  // a container of a test that never opened a store
    }
}

bool displacedSessionLatched() { return process().latch; }
void setDisplacedSessionLatch(bool set) { process().latch = set; }

std::optional<std::string> currentBearer(const Preferences& store) {
    return unlessLatched(store, kAuthenticatedUserToken);
}
std::optional<std::string> currentUid(const Preferences& store) { return unlessLatched(store, kAuthenticatedUserId); }
std::optional<std::string> currentRefreshToken(const Preferences& store) {
    return unlessLatched(store, kAuthenticatedUserRefreshToken);
}

}  // namespace quorvane
