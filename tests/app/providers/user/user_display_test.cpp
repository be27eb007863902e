// The display cache's copy-on-write map, the visible-users tracker's
// batching and retries against a loopback backend on the virtual clock,
// and the members-by-ids selection.
#include <gtest/gtest.h>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_display_cache.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/user_providers.h"
#include "app/providers/user/users_by_ids_provider.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/user/user_repository_provider.h"
#include "platform/state/providers.h"
#include "tests/app/providers/user/member_backend.h"

namespace {

using testing_users::Json;

const platform::StateProvider<std::string> displayTestUidProvider("displayTestUidProvider",
                                                                  [](platform::Ref) { return std::string("u1"); });

quorvane::UserModel displayMember(const std::string& id, const std::string& first = "A") {
    quorvane::UserModel m;
    m.id = id;
    m.firstName = first;
    return m;
}

class UserDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* id : {"u1", "u2", "u3"}) backend.addMember(Json{{"id", id}, {"firstName", std::string("Name ") + id}});
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::userRepositoryProvider.overrideWithValue(backend.users));
        o.overrides.push_back(quorvane::userCacheServiceProvider.overrideWithValue(backend.cache));
        o.overrides.push_back(quorvane::currentUserServiceProvider.overrideWithValue(backend.service));
        o.overrides.push_back(quorvane::followRepositoryProvider.overrideWithValue(backend.follows));
        o.overrides.push_back(quorvane::currentUIDAsyncProvider.overrideWith(
            [](platform::Ref ref) { return platform::makeReadyFuture(ref.watch(displayTestUidProvider)); }));
        c = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        keep.clear();
        c.reset();
        backend.loop.runUntilIdle();
    }
    std::vector<std::vector<std::string>> memberBatches() {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : backend.server.requests())
            if (r.path == "/sso/client/application_users/batch/complete" || r.path == "/users/batch/summary")
                out.push_back(Json::parse(r.body)["userIds"].get<std::vector<std::string>>());
        return out;
    }
    void loadList() {
        keep.push_back(platform::listen(*c, quorvane::allUsersControllerProvider, [](const auto*, const auto&) {}));
        backend.loop.runUntilIdle();
        ASSERT_TRUE(platform::read(*c, quorvane::allUsersControllerProvider).hasValue());
    }
    std::shared_ptr<quorvane::VisibleUsersTracker> tracker() {
        return platform::notifier(*c, quorvane::visibleUsersTrackerProvider);
    }
    // The tracker's quiet period, then the lazy map's own.
    void settleBatches() {
        backend.loop.advance(quorvane::VisibleUsersTracker::kQuietPeriod);
        backend.loop.advance(quorvane::LazyUsersController::flushDelay);
        backend.loop.runUntilIdle();
    }

    testing_users::MemberBackend backend;
    std::unique_ptr<platform::ProviderContainer> c;
    std::vector<platform::ProviderSubscription> keep;
};

}  // namespace

TEST(UserDisplayMap, ChangesMakeNewMapsAndLeaveHeldOnesAlone) {
    quorvane::UserDisplayMap empty;
    auto one = empty.withMembers({displayMember("a"), displayMember("b"), displayMember("a", "Later")});
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one.size(), 2u);
    EXPECT_EQ(one.find("a")->firstName, "Later");  // a later duplicate wins
    auto two = one.without("a");
    EXPECT_EQ(one.find("a")->firstName, "Later");
    EXPECT_FALSE(two.contains("a"));
    EXPECT_EQ(two.size(), 1u);
    // Records that did not change are shared, not copied.
    auto three = two.withMembers({displayMember("c")});
    EXPECT_EQ(three.find("b"), two.find("b"));
    EXPECT_FALSE(three.sameMapAs(two));
    auto noId = three.withMembers({quorvane::UserModel{}});
    EXPECT_EQ(noId.size(), 2u);
    std::size_t seen = 0;
    three.forEach([&](const quorvane::UserModel&) { ++seen; });
    EXPECT_EQ(seen, 2u);
}

TEST_F(UserDisplayTest, EqualRecordsNotifyNobodyAndEveryListCallDoes) {
    auto cache = platform::notifier(*c, quorvane::userDisplayCacheProvider);
    int heard = 0;
    keep.push_back(platform::listen(*c, quorvane::userDisplayCacheProvider, [&](const auto*, const auto&) { ++heard; }));
    cache->cacheUser(displayMember("a"));
    EXPECT_EQ(heard, 1);
    cache->cacheUser(displayMember("a"));
    EXPECT_EQ(heard, 1);
    const quorvane::UserDisplayCacheMap before = platform::read(*c, quorvane::userDisplayCacheProvider);
    cache->cacheUsers({});
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(platform::read(*c, quorvane::userDisplayCacheProvider).sameMapAs(before));
    cache->removeUser("missing");
    EXPECT_EQ(heard, 3);
    cache->cacheUser(displayMember("a", "Changed"));
    EXPECT_EQ(before.find("a")->firstName, "A");
    cache->clearAll();
    EXPECT_TRUE(platform::read(*c, quorvane::userDisplayCacheProvider).empty());
}

TEST_F(UserDisplayTest, TenCardsWithinTheQuietPeriodMakeOneRequestWithoutKnownIds) {
    keep.push_back(platform::listen(*c, quorvane::currentUserControllerProvider, [](const auto*, const auto&) {}));
    for (int i = 0; i < 10; ++i) backend.addMember(Json{{"id", "n" + std::to_string(i)}, {"firstName", "N"}});
    // The list was read before these members joined.
    for (int i = 0; i < 10; ++i) backend.members.erase("n" + std::to_string(i));
    loadList();
    for (int i = 0; i < 10; ++i) backend.addMember(Json{{"id", "n" + std::to_string(i)}, {"firstName", "N"}});
    for (int i = 0; i < 10; ++i) {
        tracker()->addVisibleUsers({"n" + std::to_string(i), i == 0 ? "u2" : "u1"});
        backend.loop.advance(std::chrono::milliseconds(4));
    }
    backend.loop.runUntilIdle();
    EXPECT_TRUE(memberBatches().empty());
    settleBatches();
    ASSERT_EQ(memberBatches().size(), 1u);
    EXPECT_EQ(memberBatches()[0].size(), 10u);  // u1 is the signed-in member, u2 is listed
    EXPECT_EQ(tracker()->attempted().size(), 10u);

    // Seen again after a clear: attempted ids are not asked for again.
    tracker()->clear();
    tracker()->addVisibleUsers({"n1", "n2"});
    settleBatches();
    EXPECT_EQ(memberBatches().size(), 1u);
}

TEST_F(UserDisplayTest, IdsReportedWhileTheListLoadsGoOutOnceItIsIn) {
    // Nothing has read the list yet: the first load step finds it loading.
    tracker()->addVisibleUsers({"x9"});
    backend.loop.advance(quorvane::VisibleUsersTracker::kQuietPeriod);
    EXPECT_EQ(tracker()->pending().count("x9"), 1u);
    EXPECT_TRUE(memberBatches().empty());
    ASSERT_TRUE(platform::read(*c, quorvane::allUsersControllerProvider).hasValue());
    backend.loop.advance(quorvane::VisibleUsersTracker::kNotReadyRetry);
    backend.loop.advance(quorvane::LazyUsersController::flushDelay);
    backend.loop.runUntilIdle();
    EXPECT_TRUE(tracker()->pending().empty());
    EXPECT_EQ(tracker()->attempted().count("x9"), 1u);
    ASSERT_EQ(memberBatches().size(), 1u);
    EXPECT_EQ(memberBatches()[0], std::vector<std::string>{"x9"});
}

TEST_F(UserDisplayTest, TheSessionResetForgetsWhatWasAttempted) {
    backend.addMember(Json{{"id", "gone1"}, {"firstName", "G"}});
    backend.members.erase("gone1");
    loadList();
    tracker()->addVisibleUsers({"gone1"});
    settleBatches();
    ASSERT_EQ(memberBatches().size(), 1u);
    EXPECT_EQ(tracker()->attempted().count("gone1"), 1u);
    platform::invalidate(*c, quorvane::visibleUsersTrackerProvider);
    EXPECT_TRUE(tracker()->attempted().empty());
    tracker()->addVisibleUsers({"gone1"});
    backend.loop.advance(quorvane::VisibleUsersTracker::kQuietPeriod);
    backend.loop.runUntilIdle();
    EXPECT_EQ(tracker()->attempted().count("gone1"), 1u);
}

TEST_F(UserDisplayTest, UsersByIdsKeepsOrderAndRepeatsAndPrefersTheSignedInRecord) {
    auto users = quorvane::usersByIds({"u2", "missing", "u2", "u1"});
    EXPECT_TRUE(platform::read(*c, users).isLoading());
    keep.push_back(platform::listen(*c, quorvane::currentUserControllerProvider, [](const auto*, const auto&) {}));
    keep.push_back(platform::listen(*c, users, [](const auto*, const auto&) {}));
    backend.loop.runUntilIdle();
    const auto value = platform::read(*c, users);
    ASSERT_TRUE(value.hasValue());
    const auto& list = *value.valueOrNull();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "u2");
    EXPECT_EQ(list[1].id, "u2");
    EXPECT_EQ(list[2].id, "u1");
    EXPECT_EQ(list[2], **platform::read(*c, quorvane::currentUserControllerProvider).valueOrNull());
    // Keyed by content: two lists with the same ids are one entry.
    EXPECT_EQ(&quorvane::usersByIds({"a", "b"}).def(), &quorvane::usersByIds({"a", "b"}).def());
}
