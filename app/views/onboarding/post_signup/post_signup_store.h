#pragma once
// The onboarding's per-member markers in the preferences store: that the
// welcome, the tour and the about-you flow are due for a member who has just
// joined (with what the welcome knows of the sign-up), and, on this device,
// that the about-you questions were answered and the re-engage screen shown.
// Keyed by member id, so one account's markers never greet another signed in
// on the same device. Reads and consumes go by the signed-in member
// (`currentUid`), so they see nothing while the displaced-session latch is set.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "platform/async/future.h"

namespace platform {
class Preferences;
}

namespace quorvane {

struct PostSignupRecord {
    std::optional<std::string> memberType;
    std::optional<std::string> spaceId;
    std::optional<std::string> spaceName;

    bool joinedSpace() const { return spaceId && !spaceId->empty(); }
    bool operator==(const PostSignupRecord&) const = default;

    // One entry per present field; the empty record is {}.
    nlohmann::ordered_json toJson() const;
    // Only texts that are not blank, trimmed; everything else is absent.
    static PostSignupRecord fromJson(const nlohmann::ordered_json& json);
};

inline constexpr const char* kPostSignupWelcomePrefix = "onboarding_post_signup_welcome_";
inline constexpr const char* kPostSignupTourPrefix = "onboarding_post_signup_tour_";
inline constexpr const char* kAboutYouPendingPrefix = "onboarding_about_you_";
inline constexpr const char* kAboutYouAnsweredPrefix = "onboarding_about_you_answered_";
inline constexpr const char* kReengageShownPrefix = "onboarding_reengage_shown_";

struct PostSignupStore {
    // The welcome record, then (once that is written) the tour; an empty id
    // writes nothing.
    static platform::Future<void> markPending(platform::Preferences& prefs, std::string userId, PostSignupRecord record);
    static platform::Future<void> markAboutYouPending(platform::Preferences& prefs, std::string userId);

    // The signed-in member's welcome record; a damaged value reads as the
    // empty record, still pending.
    static std::optional<PostSignupRecord> pendingWelcome(const platform::Preferences& prefs);
    static bool welcomePending(const platform::Preferences& prefs);
    static bool tourPending(const platform::Preferences& prefs);
    static bool aboutYouPending(const platform::Preferences& prefs);

    // Start the removal of the signed-in member's key without waiting.
    static void consumeWelcome(platform::Preferences& prefs);
    static void consumeTour(platform::Preferences& prefs);
    static void consumeAboutYou(platform::Preferences& prefs);
};

// The questions were finished or dismissed on this device. An empty member id
// reads false and writes nothing.
struct AboutYouAnsweredStore {
    static bool answered(const platform::Preferences& prefs, const std::string& userId);
    static platform::Future<void> mark(platform::Preferences& prefs, std::string userId);
};

// The re-engage screen was shown on this device.
struct ReengageStore {
    static bool shown(const platform::Preferences& prefs, const std::string& userId);
    static platform::Future<void> markShown(platform::Preferences& prefs, std::string userId);
};

// The welcome's headline: "You're in." or "You're in, <name>.".
std::string postSignupGreeting(const std::optional<std::string>& name);

}  // namespace quorvane
