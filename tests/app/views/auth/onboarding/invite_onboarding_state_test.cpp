// The registration's step lists, its saved draft and its state holder on a
// pinned clock: what is read back, when a draft counts as fresh, where a
// resumed visit starts, how a changed list keeps the step on screen, and when
// the draft is written, kept or forgotten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/root/root_providers.h"
#include "app/views/auth/onboarding/invite_onboarding_state.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using Step = InviteOnboardingStep;
using platform::DateTime;
using quorvane::testing::MemoryPreferences;

class InviteOnboardingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) savedTz = tz;
        setenv("TZ", "America/Chicago", 1);
        tzset();
        clock = std::make_unique<platform::FixedClock>(DateTime::local(2026, 3, 10, 9, 30, 0, 250000));
        prefs = std::make_shared<MemoryPreferences>();
    }
    void TearDown() override {
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::unique_ptr<platform::ProviderContainer> makeContainer(bool withStore = true) {
        platform::ProviderContainer::Options o;
        if (withStore) o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        o.overrides.push_back(
            inviteOnboardingClockProvider.overrideWithValue(static_cast<const platform::Clock*>(clock.get())));
        return std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    std::string stored(const std::string& step, const DateTime& savedAt, Json draft = Json::object()) const {
        Json v{{"step", step}, {"savedAt", savedAt.toIso8601()}, {"draft", std::move(draft)}};
        return v.dump();
    }

    std::optional<Json> written(const std::string& id) const {
        auto text = prefs->getString(inviteOnboardingDraftKey(id));
        if (!text) return std::nullopt;
        return Json::parse(*text);
    }

    std::optional<std::string> savedTz;
    platform::TestEventLoop loop;
    std::unique_ptr<platform::FixedClock> clock;
    std::shared_ptr<MemoryPreferences> prefs;
};

const InviteOnboardingSteps kFullSteps{Step::welcome, Step::role,   Step::identity,    Step::photo,
                                       Step::phone,   Step::pledge, Step::verifyEmail, Step::password};

TEST(InviteOnboardingSteps, TableOfTheThreeInputs) {
    struct Case {
        bool role, pledge, code;
        InviteOnboardingSteps steps;
    };
    const std::vector<Case> cases{
        {false, false, false, {Step::welcome, Step::identity, Step::photo, Step::phone, Step::password}},
        {true, false, false, {Step::welcome, Step::role, Step::identity, Step::photo, Step::phone, Step::password}},
        {false, true, false, {Step::welcome, Step::identity, Step::photo, Step::phone, Step::pledge, Step::password}},
        {false, false, true,
         {Step::welcome, Step::identity, Step::photo, Step::phone, Step::verifyEmail, Step::password}},
        {true, true, true, kFullSteps},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inviteOnboardingSteps(c.role, c.pledge, c.code), c.steps) << c.role << c.pledge << c.code;
}

TEST(InviteOnboardingStep, FromNameTakesOnlyAnExactName) {
    EXPECT_EQ(Step::fromName("verifyEmail"), std::optional<Step>(Step::verifyEmail));
    EXPECT_EQ(Step::fromName("welcome"), std::optional<Step>(Step::welcome));
    EXPECT_EQ(Step::fromName("VerifyEmail"), std::nullopt);
    EXPECT_EQ(Step::fromName(" password"), std::nullopt);
    EXPECT_EQ(Step::fromName("3"), std::nullopt);
    EXPECT_EQ(Step::fromName(std::nullopt), std::nullopt);
    for (Step s : Step::values()) EXPECT_EQ(Step::fromName(s.name()), std::optional<Step>(s));
}

TEST(InviteOnboardingDraftFormat, KeyAndFieldsBothWays) {
    EXPECT_EQ(inviteOnboardingDraftKey("inv-7"), "invite_onboarding_draft_v1_inv-7");
    InviteOnboardingDraft d;
    d.firstName = "Ana";
    d.npi = "1234567893";
    d.graduationYear = 2019;
    d.socialProvider = "Google";
    EXPECT_EQ(d.toJson().dump(), R"({"firstName":"Ana","npi":"1234567893","graduationYear":2019,"socialProvider":"Google"})");
    EXPECT_EQ(InviteOnboardingDraft::fromJson(d.toJson()), d);
    EXPECT_EQ(InviteOnboardingDraft::empty().toJson(), Json::object());
}

TEST(InviteOnboardingDraftFormat, ReaderTable) {
    struct Case {
        const char* name;
        Json json;
        InviteOnboardingDraft expected;
    };
    InviteOnboardingDraft emptyFirst;
    emptyFirst.firstName = "";
    InviteOnboardingDraft emptyResidency;
    emptyResidency.residencyProgram = "";
    InviteOnboardingDraft year;
    year.graduationYear = 2021;
    const std::vector<Case> cases{
        {"empty first name is kept", Json{{"firstName", ""}}, emptyFirst},
        {"empty residency is kept", Json{{"residencyProgram", ""}}, emptyResidency},
        {"empty school id is absent", Json{{"dentalSchoolId", ""}}, {}},
        {"empty school name is absent", Json{{"dentalSchoolName", ""}}, {}},
        {"empty pledge version is absent", Json{{"pledgeVersion", ""}}, {}},
        {"empty provider is absent", Json{{"socialProvider", ""}}, {}},
        {"number as name is absent", Json{{"lastName", 5}}, {}},
        {"year as text is absent", Json{{"graduationYear", "2021"}}, {}},
        {"year as fraction is absent", Json{{"graduationYear", 2021.5}}, {}},
        {"year as integer", Json{{"graduationYear", 2021}}, year},
        {"not an object", Json::array({1, 2}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(InviteOnboardingDraft::fromJson(c.json), c.expected) << c.name;
}

TEST_F(InviteOnboardingTest, FreshnessAtTheEdgesOfSeventyTwoHours) {
    const DateTime now = clock->now();
    const auto hours72 = std::chrono::microseconds(kInviteOnboardingDraftMaxAgeMicros);
    struct Case {
        const char* name;
        std::string value;
        bool fresh;
    };
    const std::vector<Case> cases{
        {"exactly 72 h", stored("photo", now.subtract(hours72)), true},
        {"72 h and 1 us", stored("photo", now.subtract(hours72 + std::chrono::microseconds(1))), false},
        {"in the future", stored("photo", now.add(std::chrono::hours(5))), true},
        {"just now", stored("photo", now), true},
        {"not JSON", "{oops", false},
        {"array", "[1]", false},
        {"no savedAt", R"({"step":"photo"})", false},
        {"savedAt not a date", R"({"savedAt":"yesterday"})", false},
        {"savedAt a number", R"({"savedAt":12})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(inviteOnboardingDraftIsFresh(c.value, now), c.fresh) << c.name;
}

TEST_F(InviteOnboardingTest, SweepCountsStaleDraftsAndLeavesOtherKeysAlone) {
    const DateTime now = clock->now();
    prefs->values["invite_onboarding_draft_v1_fresh"] = stored("phone", now.subtract(std::chrono::hours(71)));
    prefs->values["invite_onboarding_draft_v1_old"] = stored("phone", now.subtract(std::chrono::hours(73)));
    prefs->values["invite_onboarding_draft_v1_broken"] = std::string("not json");
    prefs->values["invite_onboarding_draft_v1_number"] = std::int64_t{42};
    prefs->values["share_referral_code"] = std::string("abcdefghij");
    prefs->values["other_invite_onboarding_draft_v1_x"] = stored("phone", now.subtract(std::chrono::hours(100)));

    EXPECT_EQ(sweepStaleInviteDrafts(*prefs, *clock), 3);
    EXPECT_TRUE(prefs->containsKey("invite_onboarding_draft_v1_fresh"));
    EXPECT_FALSE(prefs->containsKey("invite_onboarding_draft_v1_old"));
    EXPECT_FALSE(prefs->containsKey("invite_onboarding_draft_v1_broken"));
    EXPECT_FALSE(prefs->containsKey("invite_onboarding_draft_v1_number"));
    EXPECT_TRUE(prefs->containsKey("share_referral_code"));
    EXPECT_TRUE(prefs->containsKey("other_invite_onboarding_draft_v1_x"));
    EXPECT_EQ(sweepStaleInviteDrafts(*prefs, *clock), 0);
}

TEST_F(InviteOnboardingTest, FirstStateReadsAFreshDraftAndDropsAStaleOne) {
    const DateTime now = clock->now();
    prefs->values[inviteOnboardingDraftKey("fresh")] =
        stored("phone", now.subtract(std::chrono::hours(2)), Json{{"firstName", "Ana"}});
    prefs->values[inviteOnboardingDraftKey("stale")] =
        stored("phone", now.subtract(std::chrono::hours(80)), Json{{"firstName", "Old"}});
    prefs->values[inviteOnboardingDraftKey("broken")] = std::string("{not json");
    auto c = makeContainer();

    const InviteOnboardingState fresh = platform::read(*c, onboardingControllerProvider(std::string("fresh")));
    EXPECT_EQ(fresh.draft.firstName, std::optional<std::string>("Ana"));
    EXPECT_EQ(fresh.steps, InviteOnboardingSteps{Step::welcome});
    EXPECT_EQ(fresh.index, 0);
    EXPECT_FALSE(fresh.configured);

    const InviteOnboardingState stale = platform::read(*c, onboardingControllerProvider(std::string("stale")));
    EXPECT_EQ(stale.draft, InviteOnboardingDraft::empty());
    EXPECT_FALSE(prefs->containsKey(inviteOnboardingDraftKey("stale")));

    const InviteOnboardingState broken = platform::read(*c, onboardingControllerProvider(std::string("broken")));
    EXPECT_EQ(broken.draft, InviteOnboardingDraft::empty());
    EXPECT_TRUE(prefs->containsKey(inviteOnboardingDraftKey("broken")));
}

TEST_F(InviteOnboardingTest, ConfigureResumesAndIsPulledBackByTheCap) {
    struct Case {
        const char* name;
        std::optional<std::string> savedStep;
        InviteOnboardingSteps steps;
        std::optional<Step> cap;
        int index;
    };
    const InviteOnboardingSteps noRole = inviteOnboardingSteps(false, true, true);
    const std::vector<Case> cases{
        {"no draft", std::nullopt, kFullSteps, std::nullopt, 0},
        {"resume at pledge", "pledge", kFullSteps, std::nullopt, 5},
        {"resume after photo, photo cap", "pledge", kFullSteps, Step::photo, 3},
        {"resume before photo, photo cap", "role", kFullSteps, Step::photo, 1},
        {"resume at role, list without it", "role", noRole, std::nullopt, 0},
        {"unknown step name", "bogus", kFullSteps, std::nullopt, 0},
        {"cap not in list", "password", {Step::welcome, Step::identity, Step::password}, Step::photo, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "cfg" + std::to_string(n++);
        if (c.savedStep) prefs->values[inviteOnboardingDraftKey(id)] = stored(*c.savedStep, clock->now());
        auto container = makeContainer();
        auto p = onboardingControllerProvider(id);
        auto keep = platform::listen(*container, p, [](const auto*, const auto&) {});
        const auto before = prefs->values;
        platform::notifier(*container, p)->configure(c.steps, c.cap);
        const InviteOnboardingState s = platform::read(*container, p);
        EXPECT_EQ(s.index, c.index) << c.name;
        EXPECT_EQ(s.steps, c.steps) << c.name;
        EXPECT_TRUE(s.configured) << c.name;
        EXPECT_EQ(prefs->values, before) << c.name << ": configure writes nothing";
    }
}

TEST_F(InviteOnboardingTest, SetStepsKeepsTheStepOnScreen) {
    struct Case {
        const char* name;
        InviteOnboardingSteps from;
        Step onScreen;
        InviteOnboardingSteps to;
        Step expectedStep;
        int expectedIndex;
    };
    const InviteOnboardingSteps withCode = inviteOnboardingSteps(false, true, true);
    const InviteOnboardingSteps withoutCode = inviteOnboardingSteps(false, true, false);
    const std::vector<Case> cases{
        {"password stays when the code step goes", withCode, Step::password, withoutCode, Step::password, 5},
        {"removed step shows its old position", withCode, Step::verifyEmail, withoutCode, Step::password, 5},
        {"too short a list clamps to the last", kFullSteps, Step::verifyEmail,
         {Step::welcome, Step::identity, Step::password}, Step::password, 2},
        {"added step keeps the same one", withoutCode, Step::phone, withCode, Step::phone, 3},
    };
    for (const Case& c : cases) {
        auto container = makeContainer();
        auto p = onboardingControllerProvider(std::string("steps"));
        auto keep = platform::listen(*container, p, [](const auto*, const auto&) {});
        auto ctl = platform::notifier(*container, p);
        ctl->configure(c.from, std::nullopt);
        ctl->goTo(c.onScreen);
        ctl->setSteps(c.to);
        const InviteOnboardingState s = platform::read(*container, p);
        EXPECT_EQ(s.step(), c.expectedStep) << c.name;
        EXPECT_EQ(s.index, c.expectedIndex) << c.name;
        EXPECT_EQ(s.steps, c.to) << c.name;
        auto saved = written("steps");
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ((*saved)["step"], std::string(c.expectedStep.name())) << c.name;
    }
}

TEST_F(InviteOnboardingTest, SetStepsBeforeConfigureOrWithTheSameListDoesNothing) {
    auto container = makeContainer();
    auto p = onboardingControllerProvider(std::string("early"));
    auto keep = platform::listen(*container, p, [](const auto*, const auto&) {});
    auto ctl = platform::notifier(*container, p);
    const InviteOnboardingState first = platform::read(*container, p);
    ctl->setSteps(kFullSteps);
    EXPECT_EQ(platform::read(*container, p), first);

    ctl->configure(kFullSteps, std::nullopt);
    ctl->next();
    prefs->values.clear();
    ctl->setSteps(kFullSteps);
    EXPECT_TRUE(prefs->values.empty());
}

TEST_F(InviteOnboardingTest, MovesWriteTheDraftOnlyOnceThePersonMovedOn) {
    auto container = makeContainer();
    auto p = onboardingControllerProvider(std::string("moves"));
    auto keep = platform::listen(*container, p, [](const auto*, const auto&) {});
    auto ctl = platform::notifier(*container, p);
    ctl->configure(kFullSteps, std::nullopt);

    ctl->goTo(Step::welcome);
    ctl->back();
    InviteOnboardingDraft d;
    d.firstName = "Ana";
    ctl->updateDraft(d);
    EXPECT_FALSE(written("moves")) << "nothing is left behind on the welcome step";
    EXPECT_EQ(platform::read(*container, p).draft, d);

    ctl->next();
    auto saved = written("moves");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["step"], "role");
    EXPECT_EQ((*saved)["savedAt"], clock->now().toIso8601());
    EXPECT_EQ((*saved)["savedAt"].get<std::string>().find('Z'), std::string::npos);
    EXPECT_EQ((*saved)["draft"], Json({{"firstName", "Ana"}}));

    ctl->goTo(Step::photo);
    EXPECT_EQ((*written("moves"))["step"], "photo");
    ctl->back();
    EXPECT_EQ((*written("moves"))["step"], "identity");
    ctl->goTo(Step::welcome);
    EXPECT_EQ((*written("moves"))["step"], "welcome") << "the flag, once set, stays";

    ctl->goTo(Step::password);
    ctl->next();
    EXPECT_EQ(platform::read(*container, p).step(), Step::password);
    EXPECT_TRUE(platform::read(*container, p).isLast());
}

TEST_F(InviteOnboardingTest, AfterClearNothingIsWrittenAgain) {
    prefs->values[inviteOnboardingDraftKey("done")] = stored("phone", clock->now());
    auto container = makeContainer();
    auto p = onboardingControllerProvider(std::string("done"));
    auto keep = platform::listen(*container, p, [](const auto*, const auto&) {});
    auto ctl = platform::notifier(*container, p);
    ctl->configure(kFullSteps, std::nullopt);
    EXPECT_EQ(platform::read(*container, p).step(), Step::phone);

    ctl->clear();
    EXPECT_FALSE(prefs->containsKey(inviteOnboardingDraftKey("done")));
    InviteOnboardingDraft d;
    d.lastName = "Reyes";
    ctl->updateDraft(d);
    ctl->next();
    EXPECT_EQ(platform::read(*container, p).draft, d);
    EXPECT_EQ(platform::read(*container, p).step(), Step::pledge);
    EXPECT_FALSE(prefs->containsKey(inviteOnboardingDraftKey("done")));
}

TEST_F(InviteOnboardingTest, WithoutAStoreRegistrationGoesOn) {
    auto container = makeContainer(/*withStore=*/false);
    auto p = onboardingControllerProvider(std::string("nostore"));
    auto keep = platform::listen(*container, p, [](const auto*, const auto&) {});
    auto ctl = platform::notifier(*container, p);
    EXPECT_EQ(platform::read(*container, p).draft, InviteOnboardingDraft::empty());
    ctl->configure(kFullSteps, std::nullopt);
    ctl->next();
    ctl->clear();
    EXPECT_EQ(platform::read(*container, p).step(), Step::role);
    EXPECT_TRUE(prefs->values.empty());
}

TEST_F(InviteOnboardingTest, OneControllerPerInvitationDisposedWhenUnwatched) {
    auto container = makeContainer();
    auto a = onboardingControllerProvider(std::string("a"));
    auto b = onboardingControllerProvider(std::string("b"));
    EXPECT_EQ(&a.def(), &onboardingControllerProvider(std::string("a")).def());
    {
        auto keepA = platform::listen(*container, a, [](const auto*, const auto&) {});
        auto keepB = platform::listen(*container, b, [](const auto*, const auto&) {});
        platform::notifier(*container, a)->configure(kFullSteps, std::nullopt);
        platform::notifier(*container, a)->next();
        EXPECT_EQ(platform::read(*container, a).index, 1);
        EXPECT_EQ(platform::read(*container, b).index, 0);
        EXPECT_FALSE(written("b"));
        keepA.close();
        keepB.close();
    }
    loop.runUntilIdle();
    EXPECT_FALSE(container->exists(a.def()));
    // The draft outlives the controller, and the next visit resumes from it.
    auto keep = platform::listen(*container, a, [](const auto*, const auto&) {});
    platform::notifier(*container, a)->configure(kFullSteps, std::nullopt);
    EXPECT_EQ(platform::read(*container, a).step(), Step::role);
}

}  // namespace
}  // namespace quorvane
