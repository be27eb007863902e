#pragma once
// The application's preferences: the four credential keys live in the
// keyring with an in-memory copy that answers every read after opening;
// every other key passes through to the plain store unchanged.
//
// Credential keys take strings only (setBool and the like are refused with
// false). A credential write changes memory at once and then goes to the
// keyring; a keyring that fails, or does not answer in time where a bound is
// given, switches the store to memory-only for the rest of the process.
// A credential whose deletion failed is kept on a pending list in the plain
// store ("SECURE_CREDENTIALS_PENDING_DELETE") and deleted at the next
// opening; until then it reads as absent.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/services/auth/store/tessel_secure_key_value_store.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

// How a bounded credential write ended. In every case the value is already
// readable from memory when the result arrives.
enum class CredentialWrite {
    // Stored in the keyring.
    persisted,
    // The keyring is unavailable (at opening or since a failed write): the
    // value lives in memory until the process ends.
    memoryOnly,
    // The keyring did not answer within the bound (stuck, or waiting for an
    // unlock prompt): the store is now memory-only.
    timedOut,
    // Not a credential key's text, or not valid for the plain store.
    refused,
};

const char* toString(CredentialWrite result);

class SecureCredentialPreferences final : public platform::Preferences {
public:
    // Each keyring step of the opening is bounded by this.
    static constexpr platform::Duration kOpenStepLimit = std::chrono::seconds(5);

    // Opens over the plain store and the keyring; never fails (a keyring that
    // cannot be read makes the session memory-only). With the first-install
    // clean-up on, a plain store without any sign of an earlier session has
    // the keyring's credentials deleted first.
    static platform::Future<std::shared_ptr<SecureCredentialPreferences>> open(
        std::shared_ptr<platform::Preferences> plain, std::shared_ptr<TesselSecureKeyValueStore> secure,
        bool firstInstallCleanup);

    ~SecureCredentialPreferences() override;

    std::optional<platform::PreferenceValue> get(const std::string& key) const override;
    bool containsKey(const std::string& key) const override;
    // The plain keys (without the pending list) and the credentials held in memory.
    std::vector<std::string> getKeys() const override;

    // A credential completes with true once the keyring write has ended,
    // whatever its outcome; a non-text credential value with false.
    platform::Future<bool> set(const std::string& key, platform::PreferenceValue value) override;
    // A credential leaves memory at once and is always deleted from the
    // keyring too; completes with true.
    platform::Future<bool> remove(const std::string& key) override;
    // Both apply to the credentials as remove does; the pending list stays.
    platform::Future<bool> removeByPrefix(const std::string& prefix) override;
    platform::Future<bool> clear() override;
    // Adopts the plain store's persisted values; the keyring is not read again.
    platform::Future<bool> reload() override;

    // Sets a credential like set(), but waits for the keyring at most
    // `limit`. Other keys go to the plain store: persisted when it answered
    // true, refused otherwise.
    platform::Future<CredentialWrite> setStringBounded(const std::string& key, std::string value,
                                                       platform::Duration limit);

    // True while credentials still reach the keyring.
    bool secureStoreAvailable() const;
    // Keys whose keyring deletion has not succeeded yet.
    std::set<std::string> pendingDeletes() const;
    const std::shared_ptr<platform::Preferences>& plain() const;

    // For the program's shutdown: completes once every keyring write and
    // deletion asked of an open store so far has ended, whatever its outcome,
    // so a session signed in just before quitting is there at the next start.
    // Loop thread only.
    static platform::Future<void> shutdown();

    struct State;

private:
    explicit SecureCredentialPreferences(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// The write "session" uses while establishing a session: bounded on the
// credential store, a plain setString on any other store.
platform::Future<CredentialWrite> writeCredentialBounded(platform::Preferences& store, const std::string& key,
                                                         std::string value, platform::Duration limit);

}  // namespace quorvane
