// The home cards' rules on an injected clock, flag map, member and
// preferences: the switches, the first-week window and its items, the CE
// entries that hold the card back, dismissals under the member's key, the
// weekly summary over a loopback server and the colleagues' roster query.
#include "app/views/feed/home/home_cards.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>

#include "app/api/grpc_remote_flags.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/models/enums/residency_program.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using json = nlohmann::ordered_json;
using platform::DateTime;

RemoteFlags flagsOf(json object) { return RemoteFlags::fromJsonObject(object); }

TEST(GrowFlagAllowedTest, OnlyTheTextOnInAnyCaseBetweenSpacesTurnsACardOn) {
    struct Case {
        json value;
        bool on;
    };
    const Case cases[] = {{"on", true},   {"  ON ", true}, {"On", true},      {"true", false},
                          {true, false},  {1, false},      {"off", false},    {"", false},
                          {"o n", false}, {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(growFlagAllowed(flagsOf({{"people_suggestions", c.value}}), "people_suggestions"), c.on)
            << c.value.dump();
    EXPECT_FALSE(growFlagAllowed(flagsOf(json::object()), "people_suggestions"));
}

TEST(FirstWeekTest, TheWindowIsFourteenDaysFromTheAccountsCreation) {
    const DateTime now = DateTime::utc(2026, 12, 18, 12);
    const auto ago = [&](std::chrono::seconds s) { return std::optional(now.subtract(s)); };
    using std::chrono::hours;
    EXPECT_TRUE(isFirstWeek(ago(hours(13 * 24 + 23)), now));
    EXPECT_FALSE(isFirstWeek(ago(hours(14 * 24)), now));
    EXPECT_TRUE(isFirstWeek(ago(hours(0)), now));
    // A creation time after now counts as new; an unknown one as not.
    EXPECT_TRUE(isFirstWeek(std::optional(now.add(hours(5))), now));
    EXPECT_FALSE(isFirstWeek(std::nullopt, now));
}

FollowModel followOf(const std::string& id, FollowKind kind) {
    FollowModel f;
    f.id = "f-" + id;
    f.followerId = "me";
    f.followingId = id;
    f.followType = kind;
    return f;
}

UserModel memberFollowing(int users, int others = 0) {
    UserModel m;
    m.id = "me";
    for (int i = 0; i < users; ++i) m.followingModels.push_back(followOf("u" + std::to_string(i), FollowKind::user));
    for (int i = 0; i < others; ++i) m.followingModels.push_back(followOf("p" + std::to_string(i), FollowKind::post));
    return m;
}

TEST(FirstWeekTest, FollowIsDoneFromThreePeopleAndOnlyFollowsOfMembersCount) {
    EXPECT_EQ(firstWeekFollowCount(memberFollowing(2, 4)), 2);
    EXPECT_FALSE(firstWeekDoneItems(memberFollowing(2, 4), false).count(FirstWeekItem::follow));
    EXPECT_TRUE(firstWeekDoneItems(memberFollowing(3), false).count(FirstWeekItem::follow));
}

TEST(FirstWeekTest, ThePracticeItemTakesASchoolAPracticeOrACurrentMembershipButNoBlankText) {
    UserModel m = memberFollowing(0);
    m.practiceName = "   ";
    EXPECT_FALSE(firstWeekDoneItems(m, false).count(FirstWeekItem::practice));
    m.dentalSchool = "University of Michigan";
    EXPECT_TRUE(firstWeekDoneItems(m, false).count(FirstWeekItem::practice));
    UserModel p = memberFollowing(0);
    p.practiceName = "Bright Smiles";
    EXPECT_TRUE(firstWeekDoneItems(p, false).count(FirstWeekItem::practice));
}

TEST(FirstWeekTest, PhotoAndCertificateItems) {
    UserModel m = memberFollowing(0);
    EXPECT_TRUE(firstWeekDoneItems(m, false).empty());
    EXPECT_EQ(firstWeekDoneItems(m, true), std::set<FirstWeekItem>{FirstWeekItem::certificate});
}

TEST(ThisWeekRowsTest, OnlyObjectsWithANonEmptyIdBecomeRowsWithTheCountsIntegerPart) {
    const json body = {{"rows", json::array({{{"id", "ce"}, {"count", 2.7}},
                                             {{"id", ""}, {"count", 1}},
                                             {{"count", 4}},
                                             "plain",
                                             {{"id", "posts"}},
                                             {{"id", "likes"}, {"count", "9"}}})}};
    EXPECT_EQ(parseThisWeekRows(body),
              (std::vector<ThisWeekRow>{{"ce", 2}, {"posts", 0}, {"likes", 0}}));
    EXPECT_TRUE(parseThisWeekRows(json::array()).empty());
    EXPECT_TRUE(parseThisWeekRows(json{{"rows", json::object()}}).empty());
    EXPECT_TRUE(parseThisWeekRows(json{{"other", json::array()}}).empty());
}

TEST(PeopleQueryTest, SchoolFirstThenAResidencyThatParsesElseTheColleaguesTab) {
    UserModel school;
    school.dentalSchoolId = "umich";
    school.residencyProgram = std::string(ResidencyProgram::values()[0].name());
    auto q = peopleQueryFor(school);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->attribute, NetworkAttribute::school);
    EXPECT_EQ(q->value, "umich");
    EXPECT_EQ(peopleLocationFor(school), q->toLocation());

    UserModel residency;
    residency.dentalSchoolId = "";
    residency.residencyProgram = std::string(ResidencyProgram::values()[0].name());
    q = peopleQueryFor(residency);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->attribute, NetworkAttribute::residency);
    EXPECT_EQ(q->value, std::string(ResidencyProgram::values()[0].name()));
    EXPECT_EQ(q->label, std::string(ResidencyProgram::values()[0].label()));

    UserModel neither;
    EXPECT_FALSE(peopleQueryFor(neither));
    EXPECT_EQ(peopleLocationFor(neither), "/?tab=colleagues");
}

// A flag source answering the map the test sets.
TEST(PeopleYouMayKnowTest, TheHomeStripShowsTheMembersSuggestions) {
    platform::TestEventLoop loop;
    AboutYouSuggestion sam;
    sam.id = "u1";
    sam.name = "Sam Okafor";
    sam.credential = "DDS";
    sam.reason = "same_school";
    sam.reasonLabel = "Went to your school";
    platform::ProviderContainer::Options o;
    o.overrides.push_back(aboutYouSuggestionsProvider.overrideWithValue({sam}));
    platform::ProviderContainer c(std::move(o));
    auto keep = platform::listen(c, peopleYouMayKnowProvider, [](auto*, auto&) {});
    loop.runUntilIdle();
    const auto people = platform::read(c, peopleYouMayKnowProvider);
    ASSERT_TRUE(people.valueOrNull());
    EXPECT_EQ(*people.valueOrNull(), (std::vector<PersonSuggestion>{
                                         {"u1", "Sam Okafor", "Went to your school", "DDS", "same_school"}}));
}

class FixedFlags final : public GrpcFlagSource {
public:
    json map = json::object();
    platform::Future<RemoteFlags> fetch() override { return platform::makeReadyFuture(RemoteFlags::fromJsonObject(map)); }
};

const platform::StateProvider<std::optional<UserModel>> testMember(
    "testMember", [](platform::Ref) { return std::optional<UserModel>{}; }, platform::Lifetime::kept);
const platform::StateProvider<bool> ceLoaded("ceLoaded", [](platform::Ref) { return true; }, platform::Lifetime::kept);

class HomeCardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        flags->map = {{"first_week_checklist", "on"}, {"people_suggestions", " On "}};
        make();
    }
    void make() {
        container.reset();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(remoteFlagsSessionStateProvider.overrideWithValue({true, 0}));
        o.overrides.push_back(grpcFlagSourceProvider.overrideWithValue(std::static_pointer_cast<GrpcFlagSource>(flags)));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        o.overrides.push_back(currentUserProvider.overrideWith([](platform::Ref r) { return r.watch(testMember); }));
        o.overrides.push_back(currentUserIdProvider.overrideWith([](platform::Ref r) -> std::optional<std::string> {
            auto m = r.watch(testMember);
            return m ? m->id : std::nullopt;
        }));
        o.overrides.push_back(firstWeekNowProvider.overrideWith([this](platform::Ref) { return now; }));
        o.overrides.push_back(ceAllEntriesProvider.overrideWith(
            [this](platform::Ref r) -> platform::Future<std::vector<CeEntry>> {
                if (!r.watch(ceLoaded)) return ceHold.future();
                return platform::makeReadyFuture(ceEntries);
            }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void setMember(std::optional<UserModel> m) { platform::notifier(*container, testMember)->setState(std::move(m)); }
    UserModel newMember(const std::string& id, std::chrono::hours age) {
        UserModel m;
        m.id = id;
        m.createdAt = now.subtract(age);
        return m;
    }
    std::optional<std::set<FirstWeekItem>> checklist() {
        loop.runUntilIdle();
        return platform::read(*container, firstWeekChecklistProvider);
    }

    platform::TestEventLoop loop;
    std::shared_ptr<FixedFlags> flags = std::make_shared<FixedFlags>();
    std::shared_ptr<testing::MemoryPreferences> prefs = std::make_shared<testing::MemoryPreferences>();
    DateTime now = DateTime::utc(2026, 12, 18, 12);
    std::vector<CeEntry> ceEntries;
    platform::Promise<std::vector<CeEntry>> ceHold;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
};

TEST_F(HomeCardsTest, TheChecklistShowsInsideTheFirstTwoWeeksWithTheDoneItems) {
    keep = platform::listen(*container, firstWeekChecklistProvider, [](auto*, auto&) {});
    setMember(newMember("m1", std::chrono::hours(13 * 24 + 23)));
    ASSERT_TRUE(checklist());
    EXPECT_TRUE(checklist()->empty());
    setMember(newMember("m1", std::chrono::hours(14 * 24)));
    EXPECT_FALSE(checklist());
    setMember(std::nullopt);
    EXPECT_FALSE(checklist());
}

TEST_F(HomeCardsTest, CeEntriesStillLoadingHideTheChecklistUntilTheyArrive) {
    platform::notifier(*container, ceLoaded)->setState(false);
    keep = platform::listen(*container, firstWeekChecklistProvider, [](auto*, auto&) {});
    setMember(newMember("m1", std::chrono::hours(24)));
    EXPECT_FALSE(checklist());
    ceHold.setValue({CeEntry{.id = "ce-1"}});
    EXPECT_EQ(checklist(), std::optional(std::set<FirstWeekItem>{FirstWeekItem::certificate}));
}

TEST_F(HomeCardsTest, AllFourDoneOrTheSwitchOffHidesTheChecklist) {
    ceEntries = {CeEntry{.id = "ce-1"}};
    UserModel m = memberFollowing(3);
    m.createdAt = now.subtract(std::chrono::hours(24));
    m.practiceName = "Bright Smiles";
    PhotoModel photo;
    photo.id = "p1";
    photo.signedUrl = "https://storage.example/p1.jpg";
    m.photo = photo;
    keep = platform::listen(*container, firstWeekChecklistProvider, [](auto*, auto&) {});
    setMember(m);
    EXPECT_FALSE(checklist());

    flags->map = {{"first_week_checklist", "true"}};
    make();
    keep = platform::listen(*container, firstWeekChecklistProvider, [](auto*, auto&) {});
    setMember(newMember("m1", std::chrono::hours(24)));
    EXPECT_FALSE(checklist());
    EXPECT_FALSE(platform::read(*container, peopleSuggestionsEnabledProvider));
}

TEST_F(HomeCardsTest, ADismissalHidesAtOnceAndIsKeptUnderTheMembersOwnKey) {
    keep = platform::listen(*container, firstWeekChecklistProvider, [](auto*, auto&) {});
    setMember(newMember("m1", std::chrono::hours(24)));
    ASSERT_TRUE(checklist());
    platform::notifier(*container, firstWeekChecklistDismissedProvider)->dismiss();
    EXPECT_FALSE(checklist());
    EXPECT_EQ(prefs->getBool("first_week_checklist_dismissed_m1"), true);
    platform::notifier(*container, peopleSuggestionsDismissedProvider)->dismiss();
    EXPECT_EQ(prefs->getBool("people_suggestions_dismissed_m1"), true);
    platform::notifier(*container, forYouDismissedProvider)->add("card-2");
    platform::notifier(*container, forYouDismissedProvider)->add("card-1");
    EXPECT_EQ(prefs->getStringList("for_you_dismissed_m1"), (std::vector<std::string>{"card-1", "card-2"}));

    // Another member of the same device starts undismissed; a member not
    // loaded yet writes under "anon".
    make();
    setMember(newMember("m2", std::chrono::hours(24)));
    keep = platform::listen(*container, firstWeekChecklistProvider, [](auto*, auto&) {});
    EXPECT_TRUE(checklist());
    EXPECT_FALSE(platform::read(*container, peopleSuggestionsDismissedProvider));
    make();
    platform::notifier(*container, peopleSuggestionsDismissedProvider)->dismiss();
    EXPECT_EQ(prefs->getBool("people_suggestions_dismissed_anon"), true);
}

// The weekly summary over a loopback server.
class ThisWeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        PollEtagInterceptor::instance()->clear();
        server.server().Get("/api/me/this-week", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            res.status = status;
            res.set_content(body, "application/json");
        });
        server.start();
        session.bearer = "tok";
        make();
    }
    void make() {
        container.reset();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUserIdProvider.overrideWith([this](platform::Ref) { return member; }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override { container.reset(); }
    platform::AsyncValue<std::vector<ThisWeekRow>> rows() {
        auto sub = platform::listen(*container, thisWeekProvider, [](auto*, auto&) {});
        // Retries of a failed answer wait on the virtual clock.
        const auto done = [&] { return !platform::read(*container, thisWeekProvider).isLoading(); };
        for (int i = 0; i < 200 && !done(); ++i) {
            if (loop.runUntil(done, std::chrono::milliseconds(50))) break;
            loop.advanceOpen(std::chrono::seconds(1));
        }
        return platform::read(*container, thisWeekProvider);
    }
    int requests() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == "/api/me/this-week";
        return n;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer server;
    std::mutex mutex;
    int status = 200;
    std::string body = R"({"rows":[{"id":"ce","count":2.7},{"id":""},"x"]})";
    std::optional<std::string> member = std::string("m1");
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(ThisWeekTest, TheRowsOfTheReply) {
    auto v = rows();
    ASSERT_TRUE(v.valueOrNull());
    EXPECT_EQ(*v.valueOrNull(), (std::vector<ThisWeekRow>{{"ce", 2}}));
}

TEST_F(ThisWeekTest, AFailedRequestShowsAsEmptyAndNoMemberAsksNothing) {
    status = 500;
    auto v = rows();
    ASSERT_TRUE(v.valueOrNull());
    EXPECT_TRUE(v.valueOrNull()->empty());
    member = std::nullopt;
    make();
    const int before = requests();
    v = rows();
    ASSERT_TRUE(v.valueOrNull());
    EXPECT_TRUE(v.valueOrNull()->empty());
    EXPECT_EQ(requests(), before);
}

}  // namespace
}  // namespace quorvane
