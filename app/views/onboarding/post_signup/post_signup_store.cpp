#include "app/views/onboarding/post_signup/post_signup_store.h"

#include <nlohmann/json.hpp>

#include "app/services/auth/store/session_preferences.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> postSignupText(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    std::string text = platform::asciiTrim(it->get<std::string>());
    if (text.empty()) return std::nullopt;
    return text;
}

bool signedInFlag(const platform::Preferences& prefs, const char* prefix) {
    const auto uid = currentUid(prefs);
    if (!uid) return false;
    return prefs.getBool(prefix + *uid).value_or(false);
}

void removeSignedInKey(platform::Preferences& prefs, const char* prefix) {
    const auto uid = currentUid(prefs);
    if (!uid) return;
    platform::bestEffort("post-signup marker removal", [&] { prefs.remove(prefix + *uid).ignore(); });
}

platform::Future<void> writeFlag(platform::Preferences& prefs, std::string key) {
    platform::Future<bool> written = prefs.setBool(key, true);
    co_await std::move(written);
}

bool memberFlag(const platform::Preferences& prefs, const char* prefix, const std::string& userId) {
    if (userId.empty()) return false;
    return prefs.getBool(prefix + userId).value_or(false);
}

}  // namespace

Json PostSignupRecord::toJson() const {
    Json out = Json::object();
    if (memberType) out["memberType"] = *memberType;
    if (spaceId) out["spaceId"] = *spaceId;
    if (spaceName) out["spaceName"] = *spaceName;
    return out;
}

PostSignupRecord PostSignupRecord::fromJson(const Json& json) {
    PostSignupRecord r;
    if (!json.is_object()) return r;
    r.memberType = postSignupText(json, "memberType");
    r.spaceId = postSignupText(json, "spaceId");
    r.spaceName = postSignupText(json, "spaceName");
    return r;
}

platform::Future<void> PostSignupStore::markPending(platform::Preferences& prefs, std::string userId,
                                                    PostSignupRecord record) {
    if (userId.empty()) co_return;
    platform::Future<bool> welcome = prefs.setString(kPostSignupWelcomePrefix + userId, record.toJson().dump());
    co_await std::move(welcome);
    platform::Future<bool> tour = prefs.setBool(kPostSignupTourPrefix + userId, true);
    co_await std::move(tour);
}

platform::Future<void> PostSignupStore::markAboutYouPending(platform::Preferences& prefs, std::string userId) {
    if (userId.empty()) return platform::makeReadyFuture();
    return writeFlag(prefs, kAboutYouPendingPrefix + userId);
}

std::optional<PostSignupRecord> PostSignupStore::pendingWelcome(const platform::Preferences& prefs) {
    const auto uid = currentUid(prefs);
    if (!uid) return std::nullopt;
    const auto text = prefs.getString(kPostSignupWelcomePrefix + *uid);
    if (!text) return std::nullopt;
    const Json decoded = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    // A damaged value still counts as a pending welcome.
    if (!decoded.is_object()) return PostSignupRecord{};
    return PostSignupRecord::fromJson(decoded);
}

bool PostSignupStore::welcomePending(const platform::Preferences& prefs) { return pendingWelcome(prefs).has_value(); }

bool PostSignupStore::tourPending(const platform::Preferences& prefs) {
    return signedInFlag(prefs, kPostSignupTourPrefix);
}

bool PostSignupStore::aboutYouPending(const platform::Preferences& prefs) {
    return signedInFlag(prefs, kAboutYouPendingPrefix);
}

void PostSignupStore::consumeWelcome(platform::Preferences& prefs) { removeSignedInKey(prefs, kPostSignupWelcomePrefix); }
void PostSignupStore::consumeTour(platform::Preferences& prefs) { removeSignedInKey(prefs, kPostSignupTourPrefix); }
void PostSignupStore::consumeAboutYou(platform::Preferences& prefs) { removeSignedInKey(prefs, kAboutYouPendingPrefix); }

bool AboutYouAnsweredStore::answered(const platform::Preferences& prefs, const std::string& userId) {
    return memberFlag(prefs, kAboutYouAnsweredPrefix, userId);
}

platform::Future<void> AboutYouAnsweredStore::mark(platform::Preferences& prefs, std::string userId) {
    if (userId.empty()) return platform::makeReadyFuture();
    return writeFlag(prefs, kAboutYouAnsweredPrefix + userId);
}

bool ReengageStore::shown(const platform::Preferences& prefs, const std::string& userId) {
    return memberFlag(prefs, kReengageShownPrefix, userId);
}

platform::Future<void> ReengageStore::markShown(platform::Preferences& prefs, std::string userId) {
    if (userId.empty()) return platform::makeReadyFuture();
    return writeFlag(prefs, kReengageShownPrefix + userId);
}

std::string postSignupGreeting(const std::optional<std::string>& name) {
    const std::string trimmed = platform::asciiTrim(name.value_or(""));
    if (trimmed.empty()) return "You're in.";
    return "You're in, " + trimmed + ".";
}

}  // namespace quorvane
