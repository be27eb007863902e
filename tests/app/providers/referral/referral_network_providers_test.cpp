// The member's referral network against the local backend: the read, a
// link made and removed as a follow of kind referral, hiding and showing
// again, and the controller reloading after each change.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <set>
#include <thread>

#include "app/api/grpc_remote_flags.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/follow/follow_repository.h"
#include "devserver/server/demo_seed.h"
#include "platform/http/interceptor.h"
#include "platform/state/providers.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using testing_repositories::settleOn;

std::string member(const char* name) { return devserver::demoMemberId(name); }

std::set<std::string> idsOf(const std::vector<ReferralPerson>& people) {
    std::set<std::string> out;
    for (const auto& p : people) out.insert(p.id);
    return out;
}

UserModel signedIn(const std::string& id) {
    UserModel me;
    me.id = id;
    return me;
}

class ReferralNetworkProvidersTest : public ::testing::Test {
protected:
    void start(devserver::DevServerOptions options = testing_repositories::devserverOptions(),
               std::optional<UserModel> me = signedIn(member("dana-reyes"))) {
        backend.start(loop, std::move(options));
        ASSERT_TRUE(backend.session.bearer);
        backend.api->client()->interceptors().push_back(
            std::make_shared<platform::InterceptorsWrapper>([this](platform::RequestOptions o) {
                sent.push_back(o.method + " " + o.path);
                return platform::makeReadyFuture(platform::RequestStep::next(std::move(o)));
            }));
        api = std::make_shared<ReferralApiImpl>(backend.api, std::make_shared<FollowRepositoryImpl>(backend.api));
        platform::ProviderContainer::Options o;
        o.overrides.push_back(referralApiProvider.overrideWithValue(std::static_pointer_cast<ReferralApi>(api)));
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::move(me)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        watching = platform::listen(*container, referralNetworkProvider, [](const auto*, const auto&) {});
    }
    // The network once it has settled (after a reload too).
    ReferralNetwork network() {
        for (int i = 0; i < 2000; ++i) {
            loop.runUntilIdle();
            auto value = platform::read(*container, referralNetworkProvider);
            if (!value.isLoading() && (value.hasValue() || value.hasError())) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        auto value = platform::read(*container, referralNetworkProvider);
        EXPECT_TRUE(value.hasValue()) << (value.hasError() ? "failed" : "still loading");
        return value.hasValue() ? *value.valueOrNull() : ReferralNetwork{};
    }
    std::shared_ptr<ReferralNetworkController> controller() {
        return platform::notifier(*container, referralNetworkProvider);
    }
    template <class T>
    void settle(const platform::Future<T>& f) {
        ASSERT_TRUE(settleOn(loop, f));
    }
    int sentTo(const std::string& line) const { return static_cast<int>(std::count(sent.begin(), sent.end(), line)); }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<ReferralApiImpl> api;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watching;
    std::vector<std::string> sent;
};

TEST_F(ReferralNetworkProvidersTest, TheSeededNetworkWithItsFollowIds) {
    start();
    const ReferralNetwork n = network();
    EXPECT_TRUE(n.enabled);
    EXPECT_EQ(idsOf(n.referTo), (std::set<std::string>{member("marcus-chen"), member("priya-natarajan"),
                                                        member("grace-liu")}));
    EXPECT_EQ(idsOf(n.referredBy), (std::set<std::string>{member("grace-liu"), member("marcus-chen"),
                                                           member("helen-brooks")}));
    ASSERT_NE(n.person(member("grace-liu")), nullptr);
    EXPECT_EQ(n.person(member("grace-liu"))->displayName(), "Grace Liu");
    for (const auto& p : n.referredBy) EXPECT_TRUE(p.followId && !p.followId->empty()) << p.id;
    EXPECT_EQ(sentTo("GET /users/me/referrals"), 1);
}

TEST_F(ReferralNetworkProvidersTest, ANetworkNotOfferedIsNotAnError) {
    auto options = testing_repositories::devserverOptions();
    options.settings["referral-list"] = "off";
    start(std::move(options));
    const ReferralNetwork n = network();
    EXPECT_FALSE(n.enabled);
    EXPECT_TRUE(n.referTo.empty());
    EXPECT_TRUE(n.referredBy.empty());
}

TEST_F(ReferralNetworkProvidersTest, AddingAndRemovingReloadTheNetwork) {
    start();
    ASSERT_FALSE(network().refersTo(member("sam-okafor")));
    auto added = controller()->add(member("sam-okafor"));
    settle(added);
    ASSERT_FALSE(added.hasError());
    EXPECT_TRUE(added.get());
    EXPECT_TRUE(network().refersTo(member("sam-okafor")));
    EXPECT_EQ(sentTo("POST /follows"), 1);
    EXPECT_EQ(sentTo("GET /users/me/referrals"), 2);

    auto removed = controller()->remove(member("sam-okafor"));
    settle(removed);
    EXPECT_FALSE(removed.hasError());
    EXPECT_FALSE(network().refersTo(member("sam-okafor")));
    EXPECT_EQ(sentTo("GET /users/me/referrals"), 3);
}

// The backend refuses a link to oneself: the answer is false and nothing
// reloads.
TEST_F(ReferralNetworkProvidersTest, ARefusedAddIsFalseWithoutAReload) {
    start();
    network();
    auto added = controller()->add(member("dana-reyes"));
    settle(added);
    ASSERT_FALSE(added.hasError());
    EXPECT_FALSE(added.get());
    network();
    EXPECT_EQ(sentTo("GET /users/me/referrals"), 1);
}

TEST_F(ReferralNetworkProvidersTest, AddingWhileSignedOutSendsNothing) {
    start(testing_repositories::devserverOptions(), std::nullopt);
    network();
    const auto before = sent.size();
    auto added = controller()->add(member("sam-okafor"));
    settle(added);
    EXPECT_FALSE(added.get());
    auto removed = controller()->remove(member("marcus-chen"));
    settle(removed);
    EXPECT_FALSE(removed.hasError());
    loop.runUntilIdle();
    EXPECT_EQ(sent.size(), before);
}

TEST_F(ReferralNetworkProvidersTest, HidingTakesAPersonOutOfRefersToMeUntilShownAgain) {
    start();
    ReferralNetwork n = network();
    std::string link;
    for (const auto& p : n.referredBy)
        if (p.id == member("grace-liu")) link = p.followId.value_or("");
    ASSERT_FALSE(link.empty());

    auto hidden = controller()->setHidden(link, true);
    settle(hidden);
    ASSERT_FALSE(hidden.hasError());
    n = network();
    EXPECT_EQ(idsOf(n.referredBy).count(member("grace-liu")), 0u);
    EXPECT_TRUE(n.refersTo(member("grace-liu")));
    EXPECT_EQ(sentTo("PUT " + referralHiddenPath(link)), 1);

    auto shown = controller()->setHidden(link, false);
    settle(shown);
    ASSERT_FALSE(shown.hasError());
    EXPECT_EQ(idsOf(network().referredBy).count(member("grace-liu")), 1u);
    EXPECT_EQ(sentTo("DELETE " + referralHiddenPath(link)), 1);
}

// An odd id goes whole in one path segment; the refusal is passed on and
// the network is not read again.
TEST_F(ReferralNetworkProvidersTest, AnOddFollowIdIsEncodedAndItsRefusalPassedOn) {
    EXPECT_EQ(referralHiddenPath("a/b c"), "/users/me/referrals/a%2Fb%20c/hidden");
    start();
    network();
    auto hidden = controller()->setHidden("a/b c", true);
    settle(hidden);
    EXPECT_TRUE(hidden.hasError());
    EXPECT_EQ(sentTo("PUT /users/me/referrals/a%2Fb%20c/hidden"), 1);
    network();
    EXPECT_EQ(sentTo("GET /users/me/referrals"), 1);
}

// Bodies the backend might send that are no network object.
TEST(ReferralApiRead, AnAnswerThatIsNoObjectIsAnEmptyOfferedNetwork) {
    httplib::Server server;
    std::string body;
    int status = 200;
    server.Get("/users/me/referrals", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    session.bearer = "token";
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    auto vexo = VexoInstance::create(session.hooks(), std::nullopt, config);
    ReferralApiImpl referrals(vexo, std::make_shared<FollowRepositoryImpl>(vexo));
    struct Case {
        const char* what;
        int status;
        std::string body;
        bool fails;
        bool enabled;
    };
    const Case cases[] = {
        {"empty", 200, "", false, true},
        {"a list", 200, "[]", false, true},
        {"text", 200, "\"hello\"", false, true},
        {"not offered", 404, R"({"error":"not_found"})", false, false},
        {"a malformed element", 200, R"({"referTo":[{"id":1}]})", true, true},
        {"forbidden", 403, R"({"error":"forbidden"})", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        status = c.status;
        body = c.body;
        auto f = referrals.load();
        ASSERT_TRUE(testing_repositories::settleWithRetriesOn(loop, f));
        EXPECT_EQ(f.hasError(), c.fails);
        if (c.fails) continue;
        EXPECT_EQ(f.get().enabled, c.enabled);
        EXPECT_TRUE(f.get().referTo.empty());
        EXPECT_TRUE(f.get().referredBy.empty());
    }
    server.stop();
    serving.join();
}

TEST(ReferralNetworkSwitch, OnlyTheWordOnSwitchesItOn) {
    struct Case {
        Json value;
        bool on;
    };
    const Case cases[] = {{"on", true},    {"ON", true},    {"  On\t", true}, {"off", false}, {"yes", false},
                          {1, false},      {true, false},   {nullptr, false}, {"", false},    {"on off", false}};
    for (const Case& c : cases)
        EXPECT_EQ(referralNetworkAllowed(RemoteFlags::fromJsonObject(Json{{"referral_network", c.value}})), c.on)
            << c.value.dump();
    EXPECT_FALSE(referralNetworkAllowed(RemoteFlags::fromJsonObject(Json::object())));
}

}  // namespace
}  // namespace quorvane
