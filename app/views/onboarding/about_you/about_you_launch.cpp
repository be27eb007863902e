#include "app/views/onboarding/about_you/about_you_launch.h"

#include "app/api/grpc_remote_flags.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

bool aboutYouConcluded(const UserModel& member) {
    return member.aboutYouCompletedAt.has_value() || member.aboutYouDismissedAt.has_value();
}

// A read of the preferences store that fails counts as `false`.
template <class Fn>
bool launchPrefsRead(const char* what, Fn&& fn) {
    bool value = false;
    platform::bestEffort(what, [&] { value = fn(); });
    return value;
}

bool launchPledgeGateRequired(const platform::Ref& ref, const std::optional<UserModel>& member) {
    return piiPledgeGateRequired(ref.watch(piiPledgeGateControllerProvider).acceptedUserId,
                                 ref.watch(getAuthStatusProvider), member);
}

std::string launchMemberId(const std::optional<UserModel>& member) {
    return member && member->id ? *member->id : std::string();
}

}  // namespace

platform::DateTime onboardingV2Release() { return platform::DateTime::utc(2026, 10, 23); }

bool onboardingV2Allowed(const RemoteFlags& flags) { return flags.switchOn("onboarding_v2"); }

bool createdAfterOnboardingV2(const UserModel& member) {
    return member.createdAt && *member.createdAt >= onboardingV2Release();
}

bool isRecentNewAccount(const UserModel& member, const platform::DateTime& now) {
    if (!createdAfterOnboardingV2(member)) return false;
    const auto age = now.difference(*member.createdAt);
    return age < std::chrono::seconds(kAboutYouNewAccountSeconds);
}

bool isDemoAccount(const UserModel& member) {
    return platform::asciiLower(platform::asciiTrim(member.jobPos)).ends_with("(demo)");
}

bool aboutYouLaunchDue(const AboutYouLaunchInputs& in, const platform::DateTime& now) {
    if (!in.flagOn || in.handledThisRun || !in.member || aboutYouConcluded(*in.member) || in.answeredOnDevice)
        return false;
    if (in.welcomePending || in.aboutYouPending) return true;
    return isRecentNewAccount(*in.member, now);
}

bool aboutYouCardVisible(const AboutYouCardInputs& in) {
    return in.flagOn && !in.handledThisRun && !in.pledgeGateRequired && in.member && !aboutYouConcluded(*in.member) &&
           !in.answeredOnDevice;
}

bool reengageDue(const ReengageInputs& in) {
    if (!in.flagOn || !in.member || in.handledThisRun || in.reengageShown || in.pledgeGateRequired ||
        in.postSignupPending || in.answeredOnDevice)
        return false;
    if (createdAfterOnboardingV2(*in.member)) return false;
    if (isDemoAccount(*in.member) || in.member->isInternal) return false;
    return !aboutYouConcluded(*in.member);
}

const platform::Provider<bool> onboardingV2EnabledProvider("onboardingV2EnabledProvider", [](platform::Ref ref) {
    const auto& flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.isLoading() || flags.hasError()) return false;
    const RemoteFlags* map = flags.valueOrNull();
    return map && onboardingV2Allowed(*map);
});

const platform::Provider<const platform::Clock*> aboutYouClockProvider(
    "aboutYouClockProvider", [](platform::Ref) { return &platform::Clock::system(); });

const platform::Provider<bool> aboutYouCardVisibleProvider("aboutYouCardVisibleProvider", [](platform::Ref ref) {
    AboutYouCardInputs in;
    in.member = ref.watch(currentUserProvider);
    in.flagOn = ref.watch(onboardingV2EnabledProvider);
    in.handledThisRun = ref.watch(aboutYouHandledThisSessionProvider);
    in.pledgeGateRequired = launchPledgeGateRequired(ref, in.member);
    const std::string id = launchMemberId(in.member);
    in.answeredOnDevice = launchPrefsRead("about-you answered read", [&] {
        return AboutYouAnsweredStore::answered(*ref.read(sharedPreferencesProvider), id);
    });
    return aboutYouCardVisible(in);
});

const platform::Provider<bool> reengageDueProvider("reengageDueProvider", [](platform::Ref ref) {
    ReengageInputs in;
    in.member = ref.watch(currentUserProvider);
    in.flagOn = ref.watch(onboardingV2EnabledProvider);
    in.handledThisRun = ref.watch(aboutYouHandledThisSessionProvider);
    in.pledgeGateRequired = launchPledgeGateRequired(ref, in.member);
    const std::string id = launchMemberId(in.member);
    bool readFailed = true;
    platform::bestEffort("re-engage markers read", [&] {
        const auto prefs = ref.read(sharedPreferencesProvider);
        in.answeredOnDevice = AboutYouAnsweredStore::answered(*prefs, id);
        in.reengageShown = ReengageStore::shown(*prefs, id);
        in.postSignupPending = PostSignupStore::welcomePending(*prefs) || PostSignupStore::aboutYouPending(*prefs);
        readFailed = false;
    });
    return !readFailed && reengageDue(in);
});

bool aboutYouLaunchDueNow(platform::ProviderContainer& container, const platform::Preferences& prefs) {
    AboutYouLaunchInputs in;
    in.member = platform::read(container, currentUserProvider);
    in.flagOn = platform::read(container, onboardingV2EnabledProvider);
    in.handledThisRun = platform::read(container, aboutYouHandledThisSessionProvider);
    const std::string id = launchMemberId(in.member);
    in.answeredOnDevice = launchPrefsRead("about-you answered read", [&] { return AboutYouAnsweredStore::answered(prefs, id); });
    in.welcomePending = launchPrefsRead("post-signup welcome read", [&] { return PostSignupStore::welcomePending(prefs); });
    in.aboutYouPending = launchPrefsRead("about-you marker read", [&] { return PostSignupStore::aboutYouPending(prefs); });
    return aboutYouLaunchDue(in, platform::read(container, aboutYouClockProvider)->now());
}

}  // namespace quorvane
