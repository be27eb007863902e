#include "app/services/auth/store/session_preferences.h"

#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "platform/prefs/file_preferences.h"

namespace quorvane {

using platform::Future;
using platform::Preferences;

namespace {

struct Process {
    std::shared_ptr<Preferences> sessionStore;
    std::shared_ptr<Preferences> fallback;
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
    if (!useSecureCredentialStorage()) {
        process().sessionStore = platformPreferences;
        co_return platformPreferences;
    }
    Future<std::shared_ptr<SecureCredentialPreferences>> opening = SecureCredentialPreferences::open(
        platformPreferences, std::make_shared<TesselSecureKeyValueStore>(), false);
    std::shared_ptr<Preferences> store = co_await opening;
    process().sessionStore = store;
    co_return store;
}

Future<std::shared_ptr<Preferences>> sessionPreferences() {
    if (process().sessionStore) return platform::makeReadyFuture(process().sessionStore);
    if (process().fallback) return platform::makeReadyFuture(process().fallback);
    return platform::FilePreferences::open().then([](std::shared_ptr<platform::FilePreferences> opened) {
        if (!process().fallback) process().fallback = std::move(opened);
        return process().sessionStore ? process().sessionStore : process().fallback;
    });
}

std::shared_ptr<Preferences> sessionStoreOrNull() { return process().sessionStore; }

void resetSessionPreferencesForTests() {
    process().sessionStore.reset();
    process().fallback.reset();
    process().latch = false;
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
