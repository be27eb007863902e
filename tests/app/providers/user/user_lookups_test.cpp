// Member lookups against a loopback backend on the test loop's virtual
// clock: the coalescing and chunking of the lazy map, its back-off, the
// fallback without a summary endpoint, and the all-users list's photo phase
// and refresh.
#include <gtest/gtest.h>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/user_providers.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/user/user_repository_provider.h"
#include "platform/state/providers.h"
#include "tests/app/providers/user/member_backend.h"

using namespace quorvane;
using namespace platform;
using namespace std::chrono_literals;
using testing_users::Json;
using testing_users::MemberBackend;

namespace {

const StateProvider<std::string> lookupUidProvider("lookupUidProvider", [](Ref) { return std::string("u1"); });

// The user repository with the avatar answers held until the test lets them go.
class HeldAvatars : public UserRepository {
public:
    explicit HeldAvatars(std::shared_ptr<UserRepository> inner) : inner_(std::move(inner)) {}
    Future<std::optional<UserModel>> getUserById(std::string id) override { return inner_->getUserById(id); }
    Future<std::vector<UserModel>> getUsersByIds(std::vector<std::string> ids) override { return inner_->getUsersByIds(ids); }
    Future<platform::Owned<std::vector<UserModel>>> getUsers(bool internal) override { return inner_->getUsers(internal); }
    Future<std::optional<std::vector<UserModel>>> getUsersSummary(std::vector<std::string> ids) override {
        return inner_->getUsersSummary(ids);
    }
    Future<std::map<std::string, PhotoModel>> getAvatarsByUserIds(std::vector<std::string>) override {
        held.emplace_back();
        return held.back().future();
    }
    Future<nlohmann::ordered_json> getUserMetadataByUserId(std::string id) override { return inner_->getUserMetadataByUserId(id); }
    Future<UserModel> updateUserProfile(std::string id, nlohmann::ordered_json f) override { return inner_->updateUserProfile(id, f); }
    Future<void> changeOwnPassword(std::string a, std::string b) override { return inner_->changeOwnPassword(a, b); }
    Future<void> signOutEverywhere() override { return inner_->signOutEverywhere(); }
    Future<void> deleteUser() override { return inner_->deleteUser(); }
    std::vector<Promise<std::map<std::string, PhotoModel>>> held;

private:
    std::shared_ptr<UserRepository> inner_;
};

PhotoModel photo(const std::string& id) {
    PhotoModel p;
    p.id = id;
    p.signedUrl = "https://photos.test/" + id;
    return p;
}

class UserLookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* id : {"u1", "u2", "u3"}) backend.addMember(Json{{"id", id}, {"firstName", std::string("Name ") + id}});
    }
    std::unique_ptr<ProviderContainer> container(std::shared_ptr<UserRepository> users = nullptr) {
        ProviderContainer::Options o;
        o.overrides.push_back(userRepositoryProvider.overrideWithValue(users ? users : backend.users));
        o.overrides.push_back(userCacheServiceProvider.overrideWithValue(backend.cache));
        o.overrides.push_back(currentUserServiceProvider.overrideWithValue(backend.service));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(backend.follows));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith(
            [](Ref ref) { return makeReadyFuture(ref.watch(lookupUidProvider)); }));
        return std::make_unique<ProviderContainer>(std::move(o));
    }
    // The list loaded and watched, as after sign-in.
    void loadList(ProviderContainer& c) {
        keep.push_back(listen(c, allUsersControllerProvider, [](const auto*, const auto&) {}));
        backend.loop.runUntilIdle();
        ASSERT_TRUE(read(c, allUsersControllerProvider).hasValue());
    }
    std::vector<std::size_t> summaryChunks() {
        std::vector<std::size_t> sizes;
        for (const auto& r : backend.server.requests()) {
            if (r.path == "/users/batch/summary") sizes.push_back(Json::parse(r.body)["userIds"].size());
        }
        return sizes;
    }
    void settleFlush() {
        backend.loop.advance(LazyUsersController::flushDelay);
        backend.loop.runUntilIdle();
    }
    MemberBackend backend;
    std::vector<ProviderSubscription> keep;
};

}  // namespace

TEST_F(UserLookupsTest, ThreeTilesAskingForOneUnknownIdWithinTheWindowMakeOneSummaryRequest) {
    backend.addMember(Json{{"id", "x9"}, {"firstName", "Late"}});
    auto c = container();
    // The list does not hold x9 (it joined after the list was read).
    backend.members.erase("x9");
    loadList(*c);
    backend.addMember(Json{{"id", "x9"}, {"firstName", "Late"}});
    for (int tile = 0; tile < 3; ++tile) {
        keep.push_back(listen(*c, userByIdProvider("x9"), [](const auto*, const auto&) {}));
        backend.loop.advance(10ms);
    }
    backend.loop.runUntilIdle();
    EXPECT_TRUE(summaryChunks().empty());
    settleFlush();
    EXPECT_EQ(summaryChunks(), std::vector<std::size_t>{1});
    ASSERT_TRUE(read(*c, userByIdProvider("x9")));
    EXPECT_EQ(read(*c, userDisplayNameProvider("x9")), "Late");
}

TEST_F(UserLookupsTest, ATileBuiltWhileTheListLoadsAsksOnceTheListIsIn) {
    backend.addMember(Json{{"id", "x9"}, {"firstName", "Late"}});
    auto c = container();
    backend.members.erase("x9");
    keep.push_back(listen(*c, userByIdProvider("x9"), [](const auto*, const auto&) {}));
    keep.push_back(listen(*c, allUsersControllerProvider, [](const auto*, const auto&) {}));
    backend.addMember(Json{{"id", "x9"}, {"firstName", "Late"}});
    backend.loop.runUntilIdle();
    settleFlush();
    EXPECT_EQ(read(*c, userDisplayNameProvider("x9")), "Late");
}

TEST_F(UserLookupsTest, ManyIdsGoInChunksOf100AndAMissingIdWaits120Seconds) {
    auto c = container();
    loadList(*c);
    auto lazy = notifier(*c, lazyUsersProvider);
    for (int i = 0; i < 250; ++i) {
        const std::string id = "m" + std::to_string(i);
        if (i != 7) backend.addMember(Json{{"id", id}, {"firstName", id}});
        lazy->requestUser(id);
    }
    settleFlush();
    EXPECT_EQ(summaryChunks(), (std::vector<std::size_t>{100, 100, 50}));
    EXPECT_EQ(lazy->state().size(), 249u);

    lazy->requestUser("m7");
    settleFlush();
    EXPECT_EQ(summaryChunks().size(), 3u);
    backend.loop.advance(LazyUsersController::failureBackoff);
    lazy->requestUser("m7");
    settleFlush();
    EXPECT_EQ(summaryChunks(), (std::vector<std::size_t>{100, 100, 50, 1}));
}

TEST_F(UserLookupsTest, AWaiterOfAQueuedIdHearsNoMemberWhenTheLookupsAreTornDown) {
    // A sign-out tears the lookups down before the queued batch is sent.
    auto c = container();
    loadList(*c);
    backend.addMember(Json{{"id", "x9"}, {"firstName", "Late"}});
    auto resolving = notifier(*c, lazyUsersProvider)->resolveUser("x9");
    keep.clear();
    c.reset();
    backend.loop.runUntilIdle();
    ASSERT_TRUE(resolving.hasValue());
    EXPECT_EQ(resolving.get(), std::nullopt);
    settleFlush();
    EXPECT_TRUE(summaryChunks().empty());
}

TEST_F(UserLookupsTest, WithoutASummaryEndpointAChunkTakesTheBatchAndTheAvatars) {
    auto c = container();
    loadList(*c);
    backend.addMember(Json{{"id", "x1"}, {"firstName", "Xia"}});
    backend.avatars["x1"] = Json{{"id", "avatar-x1"}, {"url", "/a"}};
    backend.summaryFailsOnCall = 1;
    backend.summaryStatus = 404;
    notifier(*c, lazyUsersProvider)->requestUser("x1");
    settleFlush();
    EXPECT_EQ(backend.count("/sso/client/application_users/batch/complete"), 1u);
    const UserMap& lazy = read(*c, lazyUsersProvider);
    ASSERT_TRUE(lazy.count("x1"));
    ASSERT_TRUE(lazy.at("x1").photo);
    EXPECT_EQ(lazy.at("x1").photo->id, "avatar-x1");
}

TEST_F(UserLookupsTest, APhotoPhaseAnsweringAfterTheMemberChangedLeavesTheNewListAlone) {
    auto held = std::make_shared<HeldAvatars>(backend.users);
    auto c = container(held);
    loadList(*c);
    ASSERT_EQ(held->held.size(), 1u);
    notifier(*c, lookupUidProvider)->setState("u2");
    backend.loop.runUntilIdle();
    ASSERT_EQ(held->held.size(), 2u);
    held->held[0].setValue({{"u3", photo("stale")}});
    backend.loop.runUntilIdle();
    auto state = read(*c, allUsersControllerProvider);
    const auto* list = state.valueOrNull();
    ASSERT_TRUE(list);
    for (const auto& m : *list) EXPECT_FALSE(m.photo) << *m.id;
    EXPECT_NE(std::find_if(list->begin(), list->end(), [](const UserModel& m) { return m.id == "u1"; }), list->end());

    held->held[1].setValue({{"u3", photo("fresh")}});
    backend.loop.runUntilIdle();
    state = read(*c, allUsersControllerProvider);
    list = state.valueOrNull();
    auto u3 = std::find_if(list->begin(), list->end(), [](const UserModel& m) { return m.id == "u3"; });
    ASSERT_TRUE(u3->photo);
    EXPECT_EQ(u3->photo->id, "fresh");
}

// Both change the whole list on a worker from the list they started with;
// whichever lands second must build on the first.
TEST_F(UserLookupsTest, AvatarsAndARefreshLandingTogetherBothStayInTheListAndTheUsersState) {
    auto held = std::make_shared<HeldAvatars>(backend.users);
    auto c = container(held);
    keep.push_back(listen(*c, usersControllerProvider, [](const auto*, const auto&) {}));
    loadList(*c);
    ASSERT_EQ(held->held.size(), 1u);
    backend.members["u3"]["firstName"] = "Renamed";
    auto refreshed = notifier(*c, allUsersControllerProvider)->refreshUser("u3");
    held->held[0].setValue({{"u2", photo("p2")}, {"u3", photo("p3")}});
    backend.loop.runUntilIdle();
    ASSERT_TRUE(refreshed.isReady());

    auto check = [](const std::vector<UserModel>& members, const char* where) {
        auto byId = [&](const char* id) {
            return std::find_if(members.begin(), members.end(), [&](const UserModel& m) { return m.id == id; });
        };
        ASSERT_NE(byId("u2"), members.end()) << where;
        ASSERT_NE(byId("u3"), members.end()) << where;
        ASSERT_TRUE(byId("u2")->photo) << where;
        EXPECT_EQ(byId("u2")->photo->id, "p2") << where;
        EXPECT_EQ(byId("u3")->firstName, "Renamed") << where;
        ASSERT_TRUE(byId("u3")->photo) << where;
        EXPECT_EQ(byId("u3")->photo->id, "p3") << where;
    };
    check(read(*c, allUsersControllerProvider).valueOrNull()->members(), "all users");
    check(read(*c, usersControllerProvider).valueOrNull()->users.members(), "users state");
    EXPECT_EQ(read(*c, allUsersByIdProvider).find("u3")->firstName, "Renamed");
}

TEST_F(UserLookupsTest, RefreshUserKeepsTheOldPhotoAndThePosition) {
    backend.avatars["u3"] = Json{{"id", "avatar-u3"}, {"url", "/a3"}};
    auto c = container();
    loadList(*c);
    backend.loop.runUntilIdle();
    auto before = *read(*c, allUsersControllerProvider).valueOrNull();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(before[1].photo);
    backend.members["u3"]["firstName"] = "Renamed";
    auto f = notifier(*c, allUsersControllerProvider)->refreshUser("u3");
    backend.loop.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    auto after = *read(*c, allUsersControllerProvider).valueOrNull();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].id, "u3");
    EXPECT_EQ(after[1].firstName, "Renamed");
    ASSERT_TRUE(after[1].photo);
    EXPECT_EQ(after[1].photo->id, "avatar-u3");
}

TEST_F(UserLookupsTest, TheSignedInMemberResolvesWithoutARequestAndUnknownNamesReadUnknown) {
    auto c = container();
    keep.push_back(listen(*c, currentUserControllerProvider, [](const auto*, const auto&) {}));
    loadList(*c);
    EXPECT_EQ(read(*c, userByIdProvider("u1"))->firstName, "Name u1");
    EXPECT_EQ(read(*c, userDisplayNameProvider("nobody")), "Unknown");
    settleFlush();
    EXPECT_EQ(summaryChunks(), std::vector<std::size_t>{1});  // only "nobody"
    auto listed = read(*c, allUsersControllerProvider);
    for (const auto& m : *listed.valueOrNull()) EXPECT_NE(m.id, "u1");
}

namespace {

// A list given whole, as a page's stand-in gives it: its build never takes
// the repository.
class GivenList final : public AllUsersController {
public:
    Future<MemberList> build() override {
        UserModel listed;
        listed.id = "u2";
        return makeReadyFuture(MemberList({listed}));
    }
};

}  // namespace

TEST_F(UserLookupsTest, AListGivenWholeStillLoadsMissingMembersThroughTheRepository) {
    backend.addMember(Json{{"id", "x9"}, {"firstName", "Late"}});
    backend.addMember(Json{{"id", "x8"}, {"firstName", "Later"}});
    ProviderContainer::Options o;
    o.overrides.push_back(userRepositoryProvider.overrideWithValue(backend.users));
    o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<GivenList>(); }));
    ProviderContainer c(std::move(o));
    keep.push_back(listen(c, allUsersControllerProvider, [](const auto*, const auto&) {}));
    keep.push_back(listen(c, lazyUsersProvider, [](const auto*, const auto&) {}));
    backend.loop.runUntilIdle();
    ASSERT_TRUE(read(c, allUsersControllerProvider).hasValue());
    struct Case {
        const char* what;
        std::function<Future<void>(AllUsersController&)> load;
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {"several", [](AllUsersController& a) { return a.loadMultipleUsers({"x9"}); }, "x9", "Late"},
        {"one", [](AllUsersController& a) { return a.loadSingleUser("x8"); }, "x8", "Later"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto f = k.load(*notifier(c, allUsersControllerProvider));
        backend.loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        const UserMap& loaded = read(c, lazyUsersProvider);
        ASSERT_TRUE(loaded.count(k.id));
        EXPECT_EQ(loaded.at(k.id).firstName, k.name);
    }
}
