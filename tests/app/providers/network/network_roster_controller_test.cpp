// The roster controller against the local backend itself.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/network/network_roster_controller.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/user_providers.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"

using namespace quorvane;
using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kRosterPassword = "test-demo-password";

class NetworkRosterControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options;
        options.port = 0;
        options.demoEmail = "demo@quorvane.test";
        options.demoPassword = kRosterPassword;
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
        auto users = std::make_shared<UserRepositoryImpl>(sso, api);
        auto photos = std::make_shared<GalleryRepositoryImpl>(api);
        auto follows = std::make_shared<FollowRepositoryImpl>(api);
        auto cache = std::make_shared<UserCacheService>(users, photos);
        ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(userRepositoryProvider.overrideWithValue(users));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(follows));
        o.overrides.push_back(userCacheServiceProvider.overrideWithValue(cache));
        o.overrides.push_back(currentUserServiceProvider.overrideWithValue(
            std::make_shared<CurrentUserService>(users, photos, follows, cache)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(devserver::demoMemberId("dana-reyes")));
        c = std::make_unique<ProviderContainer>(std::move(o));
        // Every request of the roster's client, as "METHOD /path".
        rosterApi()->client()->interceptors().push_back(std::make_shared<InterceptorsWrapper>([this](RequestOptions r) {
            sent.push_back(r.method + " " + r.path);
            return makeReadyFuture(RequestStep::next(std::move(r)));
        }));
        keep.push_back(listen(*c, currentUserControllerProvider, [](const auto*, const auto&) {}));
        loop.runUntilIdle();
        ASSERT_TRUE(member());
    }
    std::string token(const std::string& email) {
        auto f = sso->client()->post("/public/auth/v2", RequestData::json(Json{{"email", email}, {"password", kRosterPassword}}));
        loop.runUntilIdle();
        return f.get().data.json()->value("access_token", "");
    }
    std::shared_ptr<VexoInstance> rosterApi() { return notifier(*c, vexoInstanceProvider(std::nullopt)); }
    std::optional<UserModel> member() {
        auto s = read(*c, currentUserControllerProvider);
        return s.valueOrNull() ? *s.valueOrNull() : std::nullopt;
    }
    // Watches the roster of `q` from here on.
    void watch(const NetworkQuery& q) {
        keep.push_back(listen(*c, networkRosterControllerProvider(q), [](const auto*, const auto&) {}));
        loop.runUntilIdle();
    }
    AsyncValue<NetworkRosterState> roster(const NetworkQuery& q) { return read(*c, networkRosterControllerProvider(q)); }
    std::shared_ptr<NetworkRosterController> controller(const NetworkQuery& q) {
        return notifier(*c, networkRosterControllerProvider(q));
    }
    int rosterRequests() const {
        return static_cast<int>(std::count(sent.begin(), sent.end(), "GET /users/network"));
    }
    NetworkQuery michigan() const {
        return NetworkQuery::school(devserver::dentalSchoolId("umich"), "University of Michigan", 2027);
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

TEST_F(NetworkRosterControllerTest, TheFirstPageLoadsAndASecondLoadMoreWaitsForTheFirst) {
    const NetworkQuery q = michigan();
    watch(q);
    const AsyncValue<NetworkRosterState> firstHeld = roster(q);
    const NetworkRosterState* first = firstHeld.valueOrNull();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->people.size(), 20u);
    EXPECT_EQ(first->total, 21);
    EXPECT_EQ(first->nextOffset, 20);
    EXPECT_FALSE(first->viewerDiscoverable);
    EXPECT_EQ(first->people.front().matchYear, 2027);
    EXPECT_EQ(rosterRequests(), 1);

    auto once = controller(q)->loadMore();
    auto twice = controller(q)->loadMore();
    EXPECT_TRUE(roster(q).requireValue().isLoadingMore);
    loop.runUntilIdle();
    ASSERT_TRUE(once.isReady() && twice.isReady());
    EXPECT_EQ(rosterRequests(), 2);
    const AsyncValue<NetworkRosterState> bothHeld = roster(q);
    const NetworkRosterState* both = bothHeld.valueOrNull();
    ASSERT_TRUE(both);
    EXPECT_EQ(both->people.size(), 21u);
    EXPECT_EQ(both->people.back().user.lastName.value_or(""), "Hughes") << both->people.back().user.id.value_or("?");
    EXPECT_EQ(both->nextOffset, std::nullopt);
    EXPECT_FALSE(both->isLoadingMore);
    // No further page: nothing is asked.
    controller(q)->loadMore().ignore();
    loop.runUntilIdle();
    EXPECT_EQ(rosterRequests(), 2);
}

TEST_F(NetworkRosterControllerTest, QueriesThatDifferOnlyInTheirLabelShareOneList) {
    const NetworkQuery a = michigan();
    NetworkQuery b = a;
    b.label = "Michigan";
    watch(a);
    watch(b);
    EXPECT_EQ(rosterRequests(), 1);
    EXPECT_EQ(controller(a), controller(b));
}

TEST_F(NetworkRosterControllerTest, AFailedLaterPageKeepsThePeopleAndRetryClearsTheFailure) {
    const NetworkQuery q = michigan();
    watch(q);
    server->faults().failNext("GET", "/users/network", 403, 1);
    controller(q)->loadMore().ignore();
    loop.runUntilIdle();
    const AsyncValue<NetworkRosterState> failedHeld = roster(q);
    const NetworkRosterState* failed = failedHeld.valueOrNull();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->loadMoreFailed);
    EXPECT_FALSE(failed->isLoadingMore);
    EXPECT_EQ(failed->people.size(), 20u);
    EXPECT_EQ(failed->nextOffset, 20);
    EXPECT_FALSE(roster(q).hasError());

    controller(q)->loadMore().ignore();
    loop.runUntilIdle();
    const AsyncValue<NetworkRosterState> retriedHeld = roster(q);
    const NetworkRosterState* retried = retriedHeld.valueOrNull();
    ASSERT_TRUE(retried);
    EXPECT_FALSE(retried->loadMoreFailed);
    EXPECT_EQ(retried->people.size(), 21u);
}

TEST_F(NetworkRosterControllerTest, AFailedFirstPageIsTheProvidersErrorAndInvalidatingFetchesAgain) {
    const NetworkQuery q = michigan();
    server->faults().failNext("GET", "/users/network", 403, 1);
    watch(q);
    EXPECT_TRUE(roster(q).hasError());
    c->invalidate(networkRosterControllerProvider(q).def());
    loop.runUntilIdle();
    ASSERT_TRUE(roster(q).hasValue());
    EXPECT_EQ(roster(q).requireValue().people.size(), 20u);
}

TEST_F(NetworkRosterControllerTest, BecomingDiscoverableKeepsThePeopleAndRefreshesTheMember) {
    const NetworkQuery q = michigan();
    watch(q);
    controller(q)->loadMore().ignore();
    loop.runUntilIdle();
    ASSERT_EQ(roster(q).requireValue().people.size(), 21u);
    EXPECT_NE(member()->networkDiscoverable, true);
    const int before = rosterRequests();
    auto done = controller(q)->becomeDiscoverable();
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());
    const AsyncValue<NetworkRosterState> afterHeld = roster(q);
    const NetworkRosterState* after = afterHeld.valueOrNull();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->viewerDiscoverable);
    EXPECT_EQ(after->people.size(), 21u);
    EXPECT_EQ(rosterRequests(), before);
    EXPECT_EQ(member()->networkDiscoverable, true);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "PATCH /users/profile/" + devserver::demoMemberId("dana-reyes")),
              sent.end());
}

TEST_F(NetworkRosterControllerTest, TheOptInFailsWhenTheAnswerDoesNotSaySo) {
    // Another member's id is refused by the backend.
    auto refused = enableNetworkDiscovery(rosterApi(), devserver::demoMemberId("sam-okafor"));
    loop.runUntilIdle();
    ASSERT_TRUE(refused.isReady());
    EXPECT_TRUE(refused.hasError());
    // An id that would change the path stays one segment.
    sent.clear();
    auto odd = enableNetworkDiscovery(rosterApi(), "../users/x");
    loop.runUntilIdle();
    ASSERT_TRUE(odd.isReady());
    EXPECT_TRUE(odd.hasError());
    ASSERT_EQ(sent.size(), 1u);
    const std::string prefix = "PATCH /users/profile/";
    ASSERT_EQ(sent[0].rfind(prefix, 0), 0u) << sent[0];
    EXPECT_EQ(sent[0].find('/', prefix.size()), std::string::npos) << sent[0];
}

}  // namespace
