#include <gtest/gtest.h>

#include <filesystem>

#include "app/config/root/root_providers.h"
#include "app/core/startup_trace/journey_trace.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/current_user_errors.h"
#include "app/providers/user/user_providers.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/store/credential_keys.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"
#include "tests/app/providers/user/member_backend.h"

using namespace quorvane;
using namespace platform;
using namespace std::chrono_literals;
using testing_users::Json;
using testing_users::MemberBackend;

namespace {

// The member id as the test sets it; none keeps the id loading.
const StateProvider<std::optional<std::string>> testUidProvider("testUidProvider",
                                                                [](Ref) { return std::optional<std::string>("u1"); });

// Follow reads the test answers by hand.
class HeldFollows : public FollowRepository {
public:
    Future<std::vector<FollowModel>> getFollowing(std::string id) override { return held(id); }
    Future<std::vector<FollowModel>> getFollowers(std::string id) override { return held(id); }
    Future<std::vector<FollowModel>> getConnectRequests(std::string id) override { return held(id); }
    Future<bool> createFollow(FollowModel) override { return makeReadyFuture(false); }
    Future<ConnectRequestOutcome> requestConnect(FollowModel) override {
        return makeReadyFuture(ConnectRequestOutcome::failed);
    }
    Future<bool> acceptConnectRequest(std::string) override { return makeReadyFuture(false); }
    Future<bool> deleteFollowById(std::string) override { return makeReadyFuture(false); }
    Future<std::vector<FollowModel>> held(const std::string& id) {
        pending.emplace_back(id, Promise<std::vector<FollowModel>>());
        return pending.back().second.future();
    }
    void answerAll(const std::string& id, std::vector<FollowModel> follows) {
        for (auto& [who, promise] : pending) {
            if (who == id) promise.setValue(follows);
        }
    }
    std::vector<std::pair<std::string, Promise<std::vector<FollowModel>>>> pending;
};

class CurrentUserControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        JourneyTrace::instance().reset();
        backend.addMember(Json{{"id", "u1"}, {"firstName", "Ana"}, {"lastName", "Ruiz"}});
        backend.addMember(Json{{"id", "u2"}, {"firstName", "Bo"}});
        backend.followers["u1"] = Json::array({MemberBackend::follow("f1", "u1")});
        backend.following["u1"] = Json::array({MemberBackend::follow("u1", "f1")});
    }
    void TearDown() override { JourneyTrace::instance().reset(); }

    std::unique_ptr<ProviderContainer> container(std::shared_ptr<CurrentUserService> service = nullptr) {
        ProviderContainer::Options o;
        o.overrides.push_back(currentUserServiceProvider.overrideWithValue(service ? service : backend.service));
        o.overrides.push_back(userRepositoryProvider.overrideWithValue(backend.users));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith([](Ref ref) -> Future<std::string> {
            auto id = ref.watch(testUidProvider);
            if (!id) return Promise<std::string>().future();
            return makeReadyFuture(*id);
        }));
        return std::make_unique<ProviderContainer>(std::move(o));
    }
    // Watched, as a screen would: it rebuilds when the member id arrives.
    std::optional<UserModel> settle(ProviderContainer& c) {
        watchers.push_back(listen(c, currentUserControllerProvider, [](const auto*, const auto&) {}));
        backend.loop.runUntilIdle();
        auto state = read(c, currentUserControllerProvider);
        EXPECT_FALSE(state.isLoading());
        return state.hasValue() ? *state.valueOrNull() : std::nullopt;
    }
    std::optional<UserModel> current(ProviderContainer& c) {
        auto state = read(c, currentUserControllerProvider);
        return state.hasValue() ? *state.valueOrNull() : std::nullopt;
    }
    std::size_t followReads() {
        return backend.count("/follows/u1") + backend.count("/follows/by_following_id/u1") +
               backend.count("/follows/connect/u1");
    }

    MemberBackend backend;
    std::vector<ProviderSubscription> watchers;
};

}  // namespace

TEST_F(CurrentUserControllerTest, WithStartUpReleasedTheMemberComesWithItsRelations) {
    auto c = container();
    auto member = settle(*c);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->firstName, "Ana");
    EXPECT_EQ(member->colleagueUIDs(), std::vector<std::string>{"f1"});
    EXPECT_EQ(notifier(*c, currentUserControllerProvider)->currentUID(), "u1");
}

TEST_F(CurrentUserControllerTest, DeferredRelationsAreMergedWhenTheGateOpensWithoutARebuild) {
    JourneyTrace::instance().begin();
    auto c = container();
    auto member = settle(*c);
    ASSERT_TRUE(member);
    EXPECT_TRUE(member->followerModels.empty());
    EXPECT_EQ(followReads(), 0u);
    auto controller = notifier(*c, currentUserControllerProvider);
    auto instance = controller->logger()->instanceId();

    JourneyTrace::instance().releaseStartupWork();
    backend.loop.runUntilIdle();
    EXPECT_EQ(followReads(), 3u);
    ASSERT_TRUE(current(*c));
    EXPECT_EQ(current(*c)->followerUIDs(), std::vector<std::string>{"f1"});
    EXPECT_EQ(notifier(*c, currentUserControllerProvider), controller);
    EXPECT_EQ(controller->logger()->instanceId(), instance);
}

TEST_F(CurrentUserControllerTest, AGateOpeningBeforeTheMemberArrivesStartsTheRelationsRightAfter) {
    JourneyTrace::instance().begin();
    auto c = container();
    watchers.push_back(listen(*c, currentUserControllerProvider, [](const auto*, const auto&) {}));
    // The id arrives, the build asks for the member; the gate opens before the answer.
    backend.loop.postMicrotask([] { JourneyTrace::instance().releaseStartupWork(); });
    backend.loop.runUntilIdle();
    ASSERT_TRUE(current(*c));
    EXPECT_EQ(current(*c)->followerUIDs(), std::vector<std::string>{"f1"});
}

TEST_F(CurrentUserControllerTest, RelationsArrivingAfterTheMemberChangedDoNotTouchTheNewState) {
    JourneyTrace::instance().begin();
    auto held = std::make_shared<HeldFollows>();
    auto service = std::make_shared<CurrentUserService>(backend.users, backend.photos, held, backend.cache);
    auto c = container(service);
    settle(*c);
    JourneyTrace::instance().releaseStartupWork();
    backend.loop.runUntilIdle();
    ASSERT_EQ(held->pending.size(), 3u);

    notifier(*c, testUidProvider)->setState(std::string("u2"));
    backend.loop.runUntilIdle();
    held->answerAll("u2", {});
    auto u2 = settle(*c);
    ASSERT_TRUE(u2);
    EXPECT_EQ(u2->firstName, "Bo");
    held->answerAll("u1", {FollowModel{"x", "f9", "u1", FollowKind::user}});
    backend.loop.runUntilIdle();
    ASSERT_TRUE(current(*c));
    EXPECT_EQ(current(*c)->id, "u2");
    EXPECT_TRUE(current(*c)->followerModels.empty());
}

TEST_F(CurrentUserControllerTest, AChangedMemberIdRebuildsFromScratch) {
    auto c = container();
    settle(*c);
    auto first = notifier(*c, currentUserControllerProvider)->logger()->instanceId();
    notifier(*c, testUidProvider)->setState(std::string("u2"));
    auto u2 = settle(*c);
    EXPECT_EQ(u2->id, "u2");
    EXPECT_NE(notifier(*c, currentUserControllerProvider)->logger()->instanceId(), first);
    EXPECT_EQ(notifier(*c, currentUserControllerProvider)->currentUID(), "u2");
}

TEST_F(CurrentUserControllerTest, TheSessionResetRebuildsTheMemberFromScratch) {
    auto c = container();
    settle(*c);
    auto first = notifier(*c, currentUserControllerProvider)->logger()->instanceId();
    resetSessionScopedProviders(*c);
    auto again = settle(*c);
    ASSERT_TRUE(again);
    EXPECT_NE(notifier(*c, currentUserControllerProvider)->logger()->instanceId(), first);
    EXPECT_EQ(backend.count("/users/profile/u1"), 2u);
}

TEST_F(CurrentUserControllerTest, WhileTheIdLoadsThereIsNoMemberAndResolvingIsTrue) {
    auto c = container();
    notifier(*c, testUidProvider)->setState(std::nullopt);
    EXPECT_FALSE(settle(*c));
    EXPECT_TRUE(read(*c, currentUserResolvingProvider));
    notifier(*c, testUidProvider)->setState(std::string("u1"));
    backend.loop.runUntilIdle();
    EXPECT_TRUE(current(*c));
    EXPECT_FALSE(read(*c, currentUserResolvingProvider));
}

TEST_F(CurrentUserControllerTest, DetailsAreNotLoadedForAMemberWhoAlreadyHasAFollower) {
    auto c = container();
    settle(*c);
    auto before = backend.server.requests().size();
    auto f = notifier(*c, currentUserControllerProvider)->getUserDetails("u1");
    backend.loop.runUntilIdle();
    EXPECT_FALSE(f.hasError());
    EXPECT_EQ(backend.server.requests().size(), before);
    // Another id than the loaded member's: nothing either.
    notifier(*c, currentUserControllerProvider)->getUserDetails("u2").ignore();
    backend.loop.runUntilIdle();
    EXPECT_EQ(backend.server.requests().size(), before);
}

TEST_F(CurrentUserControllerTest, RefreshFetchesTheMemberAndItsDetails) {
    auto c = container();
    settle(*c);
    backend.members["u1"]["firstName"] = "Anita";
    backend.metadata["u1"] = Json{{"bio", "Fresh"}};
    auto controller = notifier(*c, currentUserControllerProvider);
    auto f = controller->refreshCurrentUser();
    backend.loop.runUntilIdle();
    EXPECT_FALSE(f.hasError());
    ASSERT_TRUE(current(*c));
    EXPECT_EQ(current(*c)->firstName, "Anita");
    EXPECT_EQ(current(*c)->bio, "Fresh");
    EXPECT_EQ(current(*c)->followerUIDs(), std::vector<std::string>{"f1"});

    // A member that is gone ends in the error state; refresh itself never fails.
    backend.members.erase("u1");
    auto g = controller->refreshCurrentUser();
    backend.loop.runUntilIdle();
    EXPECT_FALSE(g.hasError());
    auto state = read(*c, currentUserControllerProvider);
    ASSERT_TRUE(state.hasError());
    try {
        std::rethrow_exception(state.error());
    } catch (const CurrentUserException& e) {
        EXPECT_STREQ(e.what(), "User not found for id: u1");
    }
}

TEST_F(CurrentUserControllerTest, ARefreshBeforeAnyIdIsKnownEndsInTheErrorState) {
    auto c = container();
    notifier(*c, testUidProvider)->setState(std::nullopt);
    settle(*c);
    auto f = notifier(*c, currentUserControllerProvider)->refreshCurrentUser();
    backend.loop.runUntilIdle();
    EXPECT_FALSE(f.hasError());
    EXPECT_TRUE(read(*c, currentUserControllerProvider).hasError());
}

TEST_F(CurrentUserControllerTest, APhotoThatFailsLeavesTheErrorWithTheSavedMember) {
    auto c = container();
    settle(*c);
    backend.uploadSucceeds = false;
    auto controller = notifier(*c, currentUserControllerProvider);
    auto f = controller->updateProfile("Ana", PickedImageFile{"me.jpg", "image/jpeg", {1}}, "Ruiz-Diaz", "",
                                       Json::object());
    auto during = read(*c, currentUserControllerProvider);
    EXPECT_TRUE(during.isLoading());
    ASSERT_TRUE(during.hasValue());
    EXPECT_EQ((*during.valueOrNull())->lastName, "Ruiz");
    backend.loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    EXPECT_THROW(std::rethrow_exception(f.error()), ProfilePhotoUploadException);
    auto after = read(*c, currentUserControllerProvider);
    EXPECT_TRUE(after.hasError());
    ASSERT_TRUE(after.hasValue());
    EXPECT_EQ((*after.valueOrNull())->lastName, "Ruiz-Diaz");
    EXPECT_EQ((*after.valueOrNull())->followerUIDs(), std::vector<std::string>{"f1"});
}

TEST_F(CurrentUserControllerTest, WritesNeedALoadedMember) {
    auto c = container();
    notifier(*c, testUidProvider)->setState(std::nullopt);
    settle(*c);
    auto controller = notifier(*c, currentUserControllerProvider);
    for (auto f : {controller->updateProfile("A", std::nullopt, "B", "", Json::object()),
                   controller->updatePrivacySetting("networkDiscoverable", false)}) {
        backend.loop.runUntilIdle();
        ASSERT_TRUE(f.hasError());
        try {
            std::rethrow_exception(f.error());
        } catch (const CurrentUserException& e) {
            EXPECT_STREQ(e.what(), "Current user not loaded");
        }
    }
    EXPECT_TRUE(backend.server.requests().empty());
}

TEST_F(CurrentUserControllerTest, PrivacySettingAndLocalRelationshipChanges) {
    auto c = container();
    settle(*c);
    auto controller = notifier(*c, currentUserControllerProvider);
    auto f = controller->updatePrivacySetting("publicProfileEnabled", true);
    backend.loop.runUntilIdle();
    EXPECT_FALSE(f.hasError());
    EXPECT_EQ(Json::parse(backend.server.last().body), (Json{{"publicProfileEnabled", true}}));
    EXPECT_EQ(current(*c)->publicProfileEnabled, true);
    EXPECT_EQ(current(*c)->followerUIDs(), std::vector<std::string>{"f1"});

    controller->updateRelationships(std::nullopt, std::vector<FollowModel>{});
    EXPECT_TRUE(current(*c)->followerModels.empty());
    EXPECT_EQ(current(*c)->followingUIDs(), std::vector<std::string>{"f1"});
}

TEST_F(CurrentUserControllerTest, UserDataControllerHoldsTheMemberFromTheRepository) {
    auto c = container();
    auto sub = listen(*c, userDataControllerProvider, [](const auto*, const auto&) {});
    backend.loop.runUntilIdle();
    auto member = *read(*c, userDataControllerProvider).valueOrNull();
    ASSERT_TRUE(member);
    EXPECT_EQ(member->firstName, "Ana");
    EXPECT_TRUE(member->followerModels.empty());
}

// The member id read from a real preferences file.
TEST(CurrentUidAsync, FromTheSessionStore) {
    TestEventLoop loop;
    auto dir = std::filesystem::temp_directory_path() / ("quorvane-uid-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    FilePreferences::Options options;
    options.path = (dir / "prefs.json").string();
    auto opened = FilePreferences::open(options);
    loop.runUntilIdle();
    std::shared_ptr<Preferences> prefs = opened.get();

    ProviderContainer::Options o;
    o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
    ProviderContainer c(std::move(o));
    auto sub = listen(c, currentUIDAsyncProvider, [](const auto*, const auto&) {});
    // Signed out: the error names the status.
    auto signedOut = readFuture(c, currentUIDAsyncProvider);
    loop.runUntilIdle();
    ASSERT_TRUE(signedOut.hasError());
    try {
        std::rethrow_exception(signedOut.error());
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("User not authenticated - auth status is ", 0), 0u);
    }

    // Signed in while the id is still being written: loading, then the id.
    prefs->setString(kAuthenticatedUserToken, "tok").ignore();
    prefs->setString(kAuthenticatedUserRefreshToken, "ref").ignore();
    prefs->setString(kAuthenticatedUserTokenExpiresAt, "2999-01-01T00:00:00.000Z").ignore();
    prefs->setString(kAuthenticatedUserId, "").ignore();
    loop.runUntilIdle();
    invalidate(c, currentUIDAsyncProvider);
    auto waiting = readFuture(c, currentUIDAsyncProvider);
    loop.advance(250ms);
    EXPECT_FALSE(waiting.isReady());
    prefs->setString(kAuthenticatedUserId, "u-7").ignore();
    loop.runUntilIdle();
    EXPECT_FALSE(waiting.isReady());
    loop.advance(100ms);
    ASSERT_TRUE(waiting.isReady());
    EXPECT_EQ(waiting.get(), "u-7");
    EXPECT_EQ(read(c, currentUIDProvider), "u-7");
    std::filesystem::remove_all(dir);
}
