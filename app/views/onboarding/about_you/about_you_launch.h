#pragma once
// When the about-you questions are offered and how: the remote switch, the
// new account's launch, the home card, and the one re-engage visit of an
// account made before the questions existed. The rules are plain functions
// of their inputs; the providers gather those inputs.
#include <optional>
#include <string>

#include "app/models/user/user_model.h"
#include "platform/state/provider_types.h"
#include "platform/time/date_time.h"

namespace platform {
class Clock;
class Preferences;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

class RemoteFlags;

// 23 October 2026, 00:00 UTC.
platform::DateTime onboardingV2Release();
// Seven days, in seconds.
inline constexpr long long kAboutYouNewAccountSeconds = 604800;

// The switch "onboarding_v2": text that, trimmed and lower-cased, is "on".
bool onboardingV2Allowed(const RemoteFlags& flags);

// `createdAt` is present and not before the release, both in UTC.
bool createdAfterOnboardingV2(const UserModel& member);
// Created after the release and less than seven days before `now`.
bool isRecentNewAccount(const UserModel& member, const platform::DateTime& now);
// The position text, trimmed and lower-cased, ends with "(demo)".
bool isDemoAccount(const UserModel& member);

struct AboutYouLaunchInputs {
    bool aboutYouPending = false;
    bool answeredOnDevice = false;
    bool flagOn = false;
    bool handledThisRun = false;
    std::optional<UserModel> member;
    bool welcomePending = false;
};
bool aboutYouLaunchDue(const AboutYouLaunchInputs& in, const platform::DateTime& now);

struct AboutYouCardInputs {
    bool answeredOnDevice = false;
    bool flagOn = false;
    bool handledThisRun = false;
    bool pledgeGateRequired = false;
    std::optional<UserModel> member;
};
bool aboutYouCardVisible(const AboutYouCardInputs& in);

struct ReengageInputs {
    bool answeredOnDevice = false;
    bool flagOn = false;
    bool handledThisRun = false;
    bool postSignupPending = false;
    bool pledgeGateRequired = false;
    bool reengageShown = false;
    std::optional<UserModel> member;
};
bool reengageDue(const ReengageInputs& in);

// False while the flag map loads or failed.
extern const platform::Provider<bool> onboardingV2EnabledProvider;
// "Now" for the launch rule; the system clock unless a test picks one.
extern const platform::Provider<const platform::Clock*> aboutYouClockProvider;
// The rules for the signed-in member, each reading the preferences store;
// a failed read counts as not answered, not shown and not pending.
extern const platform::Provider<bool> aboutYouCardVisibleProvider;
extern const platform::Provider<bool> reengageDueProvider;

// The launch rule for the signed-in member at the clock's time.
bool aboutYouLaunchDueNow(platform::ProviderContainer& container, const platform::Preferences& prefs);

}  // namespace quorvane
