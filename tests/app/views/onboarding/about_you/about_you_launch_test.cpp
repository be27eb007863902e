// When the about-you questions are offered: the remote switch, the new
// account's launch, the home card and the re-engage visit, as tables over
// the moment the rule is asked; the goals offered for the chosen roles and
// the group that "Follow all" takes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/grpc_remote_flags.h"
#include "app/views/onboarding/about_you/about_you_choices.h"
#include "app/views/onboarding/about_you/about_you_launch.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using platform::DateTime;

UserModel launchMember(std::optional<DateTime> createdAt) {
    UserModel m;
    m.id = "u1";
    m.createdAt = createdAt;
    return m;
}

DateTime release() { return DateTime::utc(2026, 10, 23); }

TEST(OnboardingV2Switch, OnlyTheTextOnTrimmedInAnyCase) {
    struct Case {
        nlohmann::ordered_json value;
        bool on;
    };
    const std::vector<Case> cases{{" ON ", true}, {"on", true}, {"On\t", true}, {"off", false}, {"onn", false},
                                  {"", false},    {true, false}, {1, false},    {nullptr, false}};
    for (const Case& c : cases) {
        const RemoteFlags flags = RemoteFlags::fromJsonObject({{"onboarding_v2", c.value}});
        EXPECT_EQ(onboardingV2Allowed(flags), c.on) << c.value.dump();
    }
    EXPECT_FALSE(onboardingV2Allowed(RemoteFlags()));
}

// Flags that answer as the test says: held (still loading), failed, or a value.
class LaunchTestFlags : public GrpcRemoteFlags {
public:
    enum class Answer { held, failed, value };
    LaunchTestFlags(Answer answer, std::string value) : answer_(answer), value_(std::move(value)) {}
    platform::Future<RemoteFlags> build() override {
        if (answer_ == Answer::failed) return platform::makeFailedFuture<RemoteFlags>(std::runtime_error("flags down"));
        if (answer_ == Answer::held) return held_.future();
        return platform::makeReadyFuture(RemoteFlags::fromJsonObject({{"onboarding_v2", value_}}));
    }

private:
    Answer answer_;
    std::string value_;
    platform::Promise<RemoteFlags> held_;
};

TEST(OnboardingV2Switch, TheProviderIsOffWhileTheFlagsLoadOrFailed) {
    using Answer = LaunchTestFlags::Answer;
    struct Case {
        const char* name;
        Answer answer;
        std::string value;
        bool on;
    };
    const std::vector<Case> cases{{"loading", Answer::held, "on", false},
                                  {"failed", Answer::failed, "on", false},
                                  {"loaded \" ON \"", Answer::value, " ON ", true},
                                  {"loaded off", Answer::value, "off", false}};
    for (const Case& c : cases) {
        platform::TestEventLoop loop;
        platform::ProviderContainer::Options o;
        o.overrides.push_back(grpcRemoteFlagsProvider.overrideWith(
            [c] { return std::make_shared<LaunchTestFlags>(c.answer, c.value); }));
        platform::ProviderContainer container(std::move(o));
        auto held = platform::listen(container, onboardingV2EnabledProvider, [](const auto*, const auto&) {});
        loop.runUntilIdle();
        EXPECT_EQ(platform::read(container, onboardingV2EnabledProvider), c.on) << c.name;
    }
}

TEST(AboutYouRelease, TheReleaseInstantCountsAndASecondBeforeDoesNot) {
    EXPECT_TRUE(createdAfterOnboardingV2(launchMember(release())));
    EXPECT_FALSE(createdAfterOnboardingV2(launchMember(release().add(-std::chrono::seconds(1)))));
    EXPECT_FALSE(createdAfterOnboardingV2(launchMember(std::nullopt)));
    // The same instant written in another zone is still the release.
    EXPECT_TRUE(createdAfterOnboardingV2(launchMember(release().toLocal())));
}

TEST(AboutYouLaunch, TableOfTheRule) {
    const DateTime created = release().add(std::chrono::hours(24 * 3));
    const DateTime sixDays23 = created.add(std::chrono::hours(6 * 24 + 23));
    const DateTime sevenDays = created.add(std::chrono::seconds(604800));
    const DateTime old = release().add(-std::chrono::hours(24 * 40));
    UserModel completed = launchMember(created);
    completed.aboutYouCompletedAt = created;
    UserModel dismissed = launchMember(created);
    dismissed.aboutYouDismissedAt = created;

    struct Case {
        const char* name;
        AboutYouLaunchInputs in;
        DateTime now;
        bool due;
    };
    auto with = [](std::optional<UserModel> member, auto&& edit) {
        AboutYouLaunchInputs in;
        in.flagOn = true;
        in.member = std::move(member);
        edit(in);
        return in;
    };
    auto none = [](AboutYouLaunchInputs&) {};
    const std::vector<Case> cases{
        {"new account 6 d 23 h old", with(launchMember(created), none), sixDays23, true},
        {"new account exactly 7 d old", with(launchMember(created), none), sevenDays, false},
        {"flag off", with(launchMember(created), [](auto& i) { i.flagOn = false; }), sixDays23, false},
        {"handled this run", with(launchMember(created), [](auto& i) { i.handledThisRun = true; }), sixDays23, false},
        {"no member", with(std::nullopt, [](auto& i) { i.welcomePending = true; }), sixDays23, false},
        {"completed", with(completed, [](auto& i) { i.aboutYouPending = true; }), sixDays23, false},
        {"dismissed", with(dismissed, [](auto& i) { i.welcomePending = true; }), sixDays23, false},
        {"answered on device", with(launchMember(created), [](auto& i) { i.answeredOnDevice = true; }), sixDays23, false},
        {"old account, welcome pending", with(launchMember(old), [](auto& i) { i.welcomePending = true; }), sixDays23, true},
        {"old account, marker pending", with(launchMember(old), [](auto& i) { i.aboutYouPending = true; }), sixDays23, true},
        {"old account, nothing pending", with(launchMember(old), none), sixDays23, false},
        {"no creation date, nothing pending", with(launchMember(std::nullopt), none), sixDays23, false},
        {"created a second before the release", with(launchMember(release().add(-std::chrono::seconds(1))), none),
         release().add(std::chrono::hours(1)), false},
        {"created at the release", with(launchMember(release()), none), release().add(std::chrono::hours(1)), true},
    };
    for (const Case& c : cases) EXPECT_EQ(aboutYouLaunchDue(c.in, c.now), c.due) << c.name;
}

TEST(AboutYouCard, TableOfTheRule) {
    const DateTime longAgo = release().add(-std::chrono::hours(24 * 400));
    UserModel completed = launchMember(longAgo);
    completed.aboutYouCompletedAt = longAgo;
    UserModel dismissed = launchMember(longAgo);
    dismissed.aboutYouDismissedAt = longAgo;
    UserModel demo = launchMember(longAgo);
    demo.jobPos = "Dentist (Demo)";
    struct Case {
        const char* name;
        AboutYouCardInputs in;
        bool visible;
    };
    auto with = [](std::optional<UserModel> member, auto&& edit) {
        AboutYouCardInputs in;
        in.flagOn = true;
        in.member = std::move(member);
        edit(in);
        return in;
    };
    auto none = [](AboutYouCardInputs&) {};
    const std::vector<Case> cases{
        {"any age", with(launchMember(longAgo), none), true},
        {"no creation date", with(launchMember(std::nullopt), none), true},
        {"a demo account", with(demo, none), true},
        {"flag off", with(launchMember(longAgo), [](auto& i) { i.flagOn = false; }), false},
        {"handled this run", with(launchMember(longAgo), [](auto& i) { i.handledThisRun = true; }), false},
        {"pledge gate required", with(launchMember(longAgo), [](auto& i) { i.pledgeGateRequired = true; }), false},
        {"no member", with(std::nullopt, none), false},
        {"completed", with(completed, none), false},
        {"dismissed", with(dismissed, none), false},
        {"answered on device", with(launchMember(longAgo), [](auto& i) { i.answeredOnDevice = true; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(aboutYouCardVisible(c.in), c.visible) << c.name;
}

TEST(AboutYouReengage, TableOfTheRule) {
    const DateTime old = release().add(-std::chrono::seconds(1));
    auto demoWith = [&](const char* position) {
        UserModel m = launchMember(old);
        m.jobPos = position;
        return m;
    };
    UserModel internal = launchMember(old);
    internal.isInternal = true;
    UserModel completed = launchMember(old);
    completed.aboutYouCompletedAt = old;
    UserModel dismissed = launchMember(old);
    dismissed.aboutYouDismissedAt = old;
    struct Case {
        const char* name;
        ReengageInputs in;
        bool due;
    };
    auto with = [](std::optional<UserModel> member, auto&& edit) {
        ReengageInputs in;
        in.flagOn = true;
        in.member = std::move(member);
        edit(in);
        return in;
    };
    auto none = [](ReengageInputs&) {};
    const std::vector<Case> cases{
        {"older account", with(launchMember(old), none), true},
        {"no creation date counts as older", with(launchMember(std::nullopt), none), true},
        {"created at the release", with(launchMember(release()), none), false},
        {"flag off", with(launchMember(old), [](auto& i) { i.flagOn = false; }), false},
        {"no member", with(std::nullopt, none), false},
        {"handled this run", with(launchMember(old), [](auto& i) { i.handledThisRun = true; }), false},
        {"shown on device", with(launchMember(old), [](auto& i) { i.reengageShown = true; }), false},
        {"pledge gate required", with(launchMember(old), [](auto& i) { i.pledgeGateRequired = true; }), false},
        {"post-signup pending", with(launchMember(old), [](auto& i) { i.postSignupPending = true; }), false},
        {"answered on device", with(launchMember(old), [](auto& i) { i.answeredOnDevice = true; }), false},
        {"(demo)", with(demoWith("Dentist (demo)"), none), false},
        {"(DEMO) with trailing blanks", with(demoWith("General dentist (DEMO)  "), none), false},
        {"(Demo) mid-text is not a demo", with(demoWith("(Demo) dentist"), none), true},
        {"internal", with(internal, none), false},
        {"completed", with(completed, none), false},
        {"dismissed", with(dismissed, none), false},
    };
    for (const Case& c : cases) EXPECT_EQ(reengageDue(c.in), c.due) << c.name;
}

std::vector<UserGoal> goals(std::initializer_list<UserGoal::Value> values) {
    std::vector<UserGoal> out;
    for (auto v : values) out.emplace_back(v);
    return out;
}

TEST(AboutYouGoalsFor, TheThreeOrders) {
    using G = UserGoal;
    struct Case {
        const char* name;
        std::vector<ProfessionalRole> roles;
        std::vector<UserGoal> expected;
    };
    const std::vector<Case> cases{
        {"student and general dentist",
         {ProfessionalRole::dentalStudent, ProfessionalRole::generalDentist},
         goals({G::boardPrep, G::mentorship, G::jobs, G::ceLicense, G::secondOpinions, G::referrals, G::myCertificates,
                G::studyClub, G::practiceWebsite, G::practiceCompliance, G::supplyCosts, G::insurance, G::staffHr})},
        {"no role",
         {},
         goals({G::ceLicense, G::myCertificates, G::secondOpinions, G::mentorship, G::jobs, G::boardPrep, G::referrals,
                G::studyClub, G::practiceWebsite, G::practiceCompliance, G::supplyCosts, G::insurance, G::staffHr})},
        {"practice owner",
         {ProfessionalRole::practiceOwner},
         goals({G::practiceCompliance, G::supplyCosts, G::insurance, G::staffHr, G::practiceWebsite, G::ceLicense,
                G::myCertificates, G::secondOpinions, G::mentorship, G::jobs, G::boardPrep, G::referrals, G::studyClub})},
        {"hygienist and faculty: repeats keep their first place",
         {ProfessionalRole::faculty, ProfessionalRole::hygienist},
         goals({G::myCertificates, G::ceLicense, G::mentorship, G::secondOpinions, G::jobs, G::boardPrep, G::referrals,
                G::studyClub, G::practiceWebsite, G::practiceCompliance, G::supplyCosts, G::insurance, G::staffHr})},
    };
    for (const Case& c : cases) EXPECT_EQ(aboutYouGoalsFor(c.roles), c.expected) << c.name;
}

AboutYouSuggestion suggestionWithReason(std::string id, std::string reason) {
    AboutYouSuggestion s;
    s.id = std::move(id);
    s.name = "Dr " + s.id;
    s.reason = std::move(reason);
    return s;
}

TEST(FollowAllGroup, TheFirstReasonsRunOfThreeOrMore) {
    struct Case {
        const char* name;
        std::vector<std::string> reasons;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"a a b a", {"a", "a", "b", "a"}, {"0", "1", "3"}},
        {"a a b", {"a", "a", "b"}, {}},
        {"three empty reasons", {"", "", ""}, {"0", "1", "2"}},
        {"b first, two b's", {"b", "a", "a", "a", "b"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<AboutYouSuggestion> list;
        for (std::size_t i = 0; i < c.reasons.size(); ++i)
            list.push_back(suggestionWithReason(std::to_string(i), c.reasons[i]));
        std::vector<std::string> ids;
        for (const auto& s : followAllGroup(list)) ids.push_back(s.id);
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

}  // namespace
}  // namespace quorvane
