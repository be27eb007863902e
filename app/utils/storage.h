#pragma once
// Typed access to the preferences store, around one process-wide handle.
// Until ensureInitialized has run every read yields nothing and every write
// does nothing.
#include <nlohmann/json_fwd.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

class Storage {
public:
    // Keeps `store` as the handle, or opens the application's store when none
    // is given. Called once at start-up, before the window is restored.
    static platform::Future<void> ensureInitialized(std::shared_ptr<platform::Preferences> store = nullptr);
    static std::shared_ptr<platform::Preferences> handle();
    // Drops the handle (tests; a process uses one store for its life).
    static void reset();

    // `type` is "bool", "int", "double", "string", "list" or "map"; "list" and
    // "map" decode the stored text as JSON and fail with
    // std::invalid_argument when it is not a JSON array or object.
    static platform::Future<std::optional<nlohmann::ordered_json>> get(const std::string& key,
                                                                       const std::string& type);
    static platform::Future<std::optional<bool>> getBool(const std::string& key);
    static platform::Future<std::optional<std::int64_t>> getInt(const std::string& key);
    static platform::Future<std::optional<std::string>> getString(const std::string& key);

    // Writes booleans and texts and waits for the store; other kinds of value
    // are ignored.
    static platform::Future<void> set(const std::string& key, const platform::PreferenceValue& value);
    static platform::Future<void> setBool(const std::string& key, bool value);
    static platform::Future<void> setString(const std::string& key, const std::string& value);
};

// Keys of the preferences store written by the design system.
inline constexpr const char* kLastSignInEmailKey = "LAST_SIGN_IN_EMAIL";
inline constexpr const char* kIntendedDestinationLabelKey = "DEEP_LINK_INTENDED_LABEL";

// Around sign-in: the last e-mail address, and the label of the page a member
// was trying to reach. Failures of the store are swallowed.
void storeLastSignInEmail(platform::Preferences& preferences, const std::string& email);
std::optional<std::string> readLastSignInEmail(const platform::Preferences& preferences);
void storeIntendedDestinationLabel(platform::Preferences& preferences, const std::string& route,
                                   const std::string& label);
std::optional<std::string> readIntendedDestinationLabel(const platform::Preferences& preferences,
                                                        const std::string& route);
void clearIntendedDestinationLabel(platform::Preferences& preferences);
// "Sign in to open <label>", or "Sign in to continue" without a label.
std::string signInDestinationLine(const std::optional<std::string>& label);

}  // namespace quorvane
