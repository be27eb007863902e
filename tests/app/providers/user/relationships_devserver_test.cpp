// The follow and connect actions against the local backend itself.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/user_providers.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/user/user_repository_provider.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"

using namespace quorvane;
using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kPassword = "test-demo-password";

std::string id(const char* name) { return devserver::demoMemberId(name); }

class RelationshipsDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options;
        options.port = 0;
        options.demoEmail = "demo@quorvane.test";
        options.demoPassword = kPassword;
        options.signingKey = "a signing key for tests, 32+ bytes long";
        options.passwordHashIterations = 1000;
        server = std::make_unique<devserver::DevServer>(options);
        server->start();
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        PollEtagInterceptor::instance()->clear();
        sso = VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        session.bearer = token("demo@quorvane.test");
        // Every request the app sends from here on, as "METHOD /path".
        for (const auto& client : {sso, api}) {
            client->client()->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
                [this](RequestOptions o) {
                    sent.push_back(o.method + " " + o.path);
                    return makeReadyFuture(RequestStep::next(std::move(o)));
                }));
        }
        auto users = std::make_shared<UserRepositoryImpl>(sso, api);
        auto photos = std::make_shared<GalleryRepositoryImpl>(api);
        auto follows = std::make_shared<FollowRepositoryImpl>(api);
        auto cache = std::make_shared<UserCacheService>(users, photos);
        ProviderContainer::Options o;
        o.overrides.push_back(userRepositoryProvider.overrideWithValue(users));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(follows));
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(
            std::make_shared<NotificationRepositoryImpl>(notificationApi())));
        o.overrides.push_back(userCacheServiceProvider.overrideWithValue(cache));
        o.overrides.push_back(currentUserServiceProvider.overrideWithValue(
            std::make_shared<CurrentUserService>(users, photos, follows, cache)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(id("dana-reyes")));
        c = std::make_unique<ProviderContainer>(std::move(o));
        keep.push_back(listen(*c, currentUserControllerProvider, [](const auto*, const auto&) {}));
        keep.push_back(listen(*c, allUsersControllerProvider, [](const auto*, const auto&) {}));
        keep.push_back(listen(*c, userRelationshipsControllerProvider, [](const auto*, const auto&) {}));
        loop.runUntilIdle();
        ASSERT_TRUE(member());
    }
    // Where notifications go; a test can send them nowhere.
    virtual std::shared_ptr<VexoInstance> notificationApi() { return api; }
    std::string token(const std::string& email) {
        auto f = sso->client()->post("/public/auth/v2", RequestData::json(Json{{"email", email}, {"password", kPassword}}));
        loop.runUntilIdle();
        return f.get().data.json()->value("access_token", "");
    }
    // A request as another member, straight to the backend.
    int as(const std::string& email, const std::string& method, const std::string& path, Json body) {
        const auto own = session.bearer;
        session.bearer = token(email);
        Options o;
        o.validateStatus = [](int) { return true; };
        auto f = api->client()->request(method, path, RequestData::json(std::move(body)), {}, o);
        loop.runUntilIdle();
        session.bearer = own;
        return f.get().statusCode;
    }
    std::optional<UserModel> member() {
        auto s = read(*c, currentUserControllerProvider);
        return s.valueOrNull() ? *s.valueOrNull() : std::nullopt;
    }
    std::shared_ptr<UserRelationshipsController> controller() { return notifier(*c, userRelationshipsControllerProvider); }
    void done(Future<void> f) {
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
        if (f.hasError()) {
            try {
                std::rethrow_exception(f.error());
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
    static int count(const std::vector<FollowModel>& list, const std::string& from, const std::string& to, FollowKind kind) {
        return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const FollowModel& f) {
            return f.followerId == from && f.followingId == to && f.followType == kind;
        }));
    }
    // How many of the requests sent since `from` went to `what`.
    int sentSince(std::size_t from, const std::string& what) const {
        return static_cast<int>(std::count(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end(), what));
    }
    Json notice(const std::string& from, const std::string& to) {
        return Json{{"senderId", from}, {"receiverId", to}, {"type", "connectRequest"}, {"referenceId", to}};
    }

    TestEventLoop loop;
    testing_api::FakeSession session;
    ApiConfig config;
    std::unique_ptr<devserver::DevServer> server;
    std::shared_ptr<VexoInstance> sso;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<ProviderContainer> c;
    std::vector<ProviderSubscription> keep;
    std::vector<std::string> sent;
};

}  // namespace

TEST_F(RelationshipsDevserverTest, ConnectingWithAMemberWhoAskedFirstAcceptsTheirRequest) {
    const std::string me = id("dana-reyes"), sam = id("sam-okafor");
    EXPECT_EQ(read(*c, connectionStatusProvider(sam)), ConnectionStatus::incomingPending);
    done(controller()->sendConnectRequest(sam));
    auto m = member();
    EXPECT_EQ(count(m->connectRequests, sam, me, FollowKind::connect), 0);
    EXPECT_EQ(count(m->connectRequests, me, sam, FollowKind::connect), 0);
    EXPECT_EQ(read(*c, connectionStatusProvider(sam)), ConnectionStatus::connected);
    EXPECT_EQ(count(m->followingModels, me, sam, FollowKind::user), 1);
}

TEST_F(RelationshipsDevserverTest, AnAutoAcceptedRequestLeavesOneFollowEachWay) {
    const std::string me = id("dana-reyes"), omar = id("omar-haddad");
    // Omar asks after the relations were loaded, so the app does not know.
    ASSERT_EQ(as("omar.haddad@quorvane.test", "POST", "/follows",
                 Json{{"id", "omar-asks"}, {"followerId", omar}, {"followingId", me}, {"followType", "connect"}}),
              200);
    done(controller()->sendConnectRequest(omar));
    auto m = member();
    EXPECT_EQ(count(m->followingModels, me, omar, FollowKind::user), 1);
    EXPECT_EQ(count(m->followerModels, omar, me, FollowKind::user), 1);
    EXPECT_EQ(count(m->connectRequests, omar, me, FollowKind::connect) + count(m->connectRequests, me, omar, FollowKind::connect), 0);
}

TEST_F(RelationshipsDevserverTest, ARequestSendsExactlyOneNotificationAndAWithdrawTakesItBack) {
    const std::string me = id("dana-reyes"), omar = id("omar-haddad");
    std::size_t mark = sent.size();
    done(controller()->sendConnectRequest(omar));
    EXPECT_EQ(read(*c, connectionStatusProvider(omar)), ConnectionStatus::outgoingPending);
    EXPECT_EQ(sentSince(mark, "POST /follows"), 1);
    EXPECT_EQ(sentSince(mark, "POST /notifications"), 1);
    mark = sent.size();
    done(controller()->withdrawConnectRequest(omar));
    EXPECT_EQ(read(*c, connectionStatusProvider(omar)), ConnectionStatus::none);
    EXPECT_EQ(sentSince(mark, "DELETE /notifications"), 1);
    // The withdrawal took the one notification along.
    done(controller()->sendConnectRequest(omar));
    mark = sent.size();
    done(controller()->sendConnectRequest(omar));  // already pending: no second notification
    EXPECT_EQ(sentSince(mark, "POST /follows"), 1);
    EXPECT_EQ(sentSince(mark, "POST /notifications"), 0);
    Options o;
    auto f = api->client()->del("/notifications", RequestData::json(notice(me, omar)), {}, o);
    loop.runUntilIdle();
    EXPECT_EQ(f.get().data.json()->value("deleted", -1), 1);
}

TEST_F(RelationshipsDevserverTest, AWithdrawWithoutAPendingRequestChangesNothing) {
    const auto before = member();
    const std::size_t mark = sent.size();
    done(controller()->withdrawConnectRequest(id("omar-haddad")));
    EXPECT_EQ(member(), before);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(mark), sent.end()),
              std::vector<std::string>{});
    EXPECT_TRUE(read(*c, userRelationshipsControllerProvider).hasValue());
}

TEST_F(RelationshipsDevserverTest, ARefusedFollowIsRolledBackAndRaised) {
    const auto before = member();
    auto f = controller()->followUser("nobody");
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    EXPECT_EQ(member()->followingModels, before->followingModels);
    EXPECT_TRUE(read(*c, userRelationshipsControllerProvider).hasError());
    EXPECT_FALSE(read(*c, isFollowingProvider("nobody")));
}

namespace {

class LostNotificationsTest : public RelationshipsDevserverTest {
protected:
    std::shared_ptr<VexoInstance> notificationApi() override {
        ApiConfig nowhere = config;
        nowhere.apiBaseUrl = "http://127.0.0.1:1";
        return VexoInstance::create(session.hooks(), std::nullopt, nowhere);
    }
};

}  // namespace

TEST_F(LostNotificationsTest, ARequestWhoseNotificationIsLostStillStands) {
    // The request reached the server: saying it failed would have the
    // member ask again and get "already requested".
    const std::string omar = id("omar-haddad");
    done(controller()->sendConnectRequest(omar));
    EXPECT_EQ(read(*c, connectionStatusProvider(omar)), ConnectionStatus::outgoingPending);
    EXPECT_TRUE(read(*c, userRelationshipsControllerProvider).hasValue());
}

TEST(ConnectionStatusBetweenTest, FirstMatchWins) {
    UserModel m;
    m.id = "me";
    auto f = [](std::string from, std::string to, FollowKind k) { return FollowModel{from + to, from, to, k}; };
    m.followerModels = {f("both", "me", FollowKind::user), f("oneway", "me", FollowKind::user)};
    m.followingModels = {f("me", "both", FollowKind::user)};
    m.connectRequests = {f("me", "oneway", FollowKind::connect), f("asker", "me", FollowKind::connect),
                         f("me", "mutual", FollowKind::connect), f("mutual", "me", FollowKind::connect)};
    const std::pair<const char*, ConnectionStatus> table[] = {
        {"", ConnectionStatus::none},           {"me", ConnectionStatus::none},
        {"both", ConnectionStatus::connected},  {"oneway", ConnectionStatus::outgoingPending},
        {"asker", ConnectionStatus::incomingPending}, {"mutual", ConnectionStatus::mutualPending},
        {"stranger", ConnectionStatus::none},
    };
    for (const auto& [other, status] : table) EXPECT_EQ(connectionStatusBetween(other, m), status) << other;
}
