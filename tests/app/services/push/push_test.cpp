// The push parts: taps read from the channel, the permission, the token
// sources, the push service's binding, the device registrar (as a phone
// would run it and as the desktop does), its REST client against a loopback
// server, browser push and the messaging credential mirror.
#include <httplib.h>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "app/api/grpc_remote_flags.h"
#include "app/services/imessage/imessage_credential_mirror.h"
#include "app/services/push/direct_push_registrar.h"
#include "app/services/push/onesignal_service.h"
#include "app/services/push/pending_push_tap.h"
#include "app/services/push/push_native_bridge.h"
#include "app/services/push/push_permission.h"
#include "app/services/push/push_service_client.h"
#include "app/services/push/push_tap.h"
#include "app/services/push/push_token_source.h"
#include "app/services/push/vexo_push_api.h"
#include "app/services/push/web_push_registrar.h"
#include "embedding/app/errors.h"
#include "embedding/app/fake_platform_channels.h"
#include "embedding/channel_names.h"
#include "platform/async/test_event_loop.h"
#include "platform/time/clock.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

TEST(PushTapTest, ChannelTapsAndTheirData) {
    struct Case {
        const char* what;
        Json value;
        std::optional<PushTap> tap;
    };
    const Case cases[] = {
        {"map data", {{"nid", "n1"}, {"data", {{"type", "caseLike"}}}}, PushTap{"n1", Json{{"type", "caseLike"}}}},
        {"JSON text data", {{"nid", "n1"}, {"data", R"({"a":1})"}}, PushTap{"n1", Json{{"a", 1}}}},
        {"unparsable data, no id", {{"data", "{nope"}}, std::nullopt},
        {"unparsable data keeps the id", {{"nid", "n2"}, {"data", "{nope"}}, PushTap{"n2", std::nullopt}},
        {"empty id and empty data", {{"nid", ""}, {"data", Json::object()}}, PushTap{std::nullopt, Json::object()}},
        {"number id", {{"nid", 7}}, PushTap{"7", std::nullopt}},
        {"neither", {{"other", 1}}, std::nullopt},
        {"no map", Json::array({1}), std::nullopt},
        {"text that is no map", {{"data", "[1,2]"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto tap = PushTap::fromChannel(c.value);
        ASSERT_EQ(tap.has_value(), c.tap.has_value()) << c.what;
        if (!tap) continue;
        EXPECT_EQ(tap->nid, c.tap->nid) << c.what;
        EXPECT_EQ(tap->data, c.tap->data) << c.what;
    }
    EXPECT_EQ(PushTap::coerceData(""), std::nullopt);
    EXPECT_EQ(PushTap::coerceData(5), std::nullopt);
}

TEST(PushPermissionTest, WireAnswersAndNoNativeSide) {
    const std::pair<Json, PushPermissionStatus> cases[] = {
        {"granted", PushPermissionStatus::granted},        {"provisional", PushPermissionStatus::granted},
        {"ephemeral", PushPermissionStatus::granted},      {"denied", PushPermissionStatus::denied},
        {"notDetermined", PushPermissionStatus::notDetermined}, {"Granted", PushPermissionStatus::unsupported},
        {3, PushPermissionStatus::unsupported},            {nullptr, PushPermissionStatus::unsupported},
    };
    for (const auto& [wire, status] : cases) EXPECT_EQ(pushPermissionStatusFromWire(wire), status) << wire.dump();

    platform::TestEventLoop loop;
    embedding::FakePlatformChannels channels;
    MethodChannelPushPermissionService service(embedding::channels::kPush);
    auto none = service.status();
    loop.runUntilIdle();
    EXPECT_EQ(none.get(), PushPermissionStatus::unsupported);
    channels.setMethodHandler(embedding::channels::kPush, [](const std::string& m, const Json&) {
        return Json(m == "requestPermission" ? "provisional" : "denied");
    });
    auto asked = service.request();
    auto read = service.status();
    loop.runUntilIdle();
    EXPECT_EQ(asked.get(), PushPermissionStatus::granted);
    EXPECT_EQ(read.get(), PushPermissionStatus::denied);
}

TEST(PushTokenSourceTest, TheKindAndTheNativeSourcesListeners) {
    EXPECT_EQ(parsePushTokenSourceKind("native"), PushTokenSourceKind::native);
    EXPECT_EQ(parsePushTokenSourceKind("  NATIVE \n"), PushTokenSourceKind::native);
    EXPECT_EQ(parsePushTokenSourceKind("onesignal"), PushTokenSourceKind::oneSignal);
    EXPECT_EQ(parsePushTokenSourceKind("nativ"), PushTokenSourceKind::oneSignal);
    EXPECT_EQ(kPushTokenSourceKind(), PushTokenSourceKind::oneSignal);

    platform::TestEventLoop loop;
    embedding::FakePlatformChannels channels;
    auto bridge = std::make_shared<MethodChannelPushNativeBridge>(embedding::channels::kPush);
    NativePushTokenSource source(bridge);
    std::vector<std::string> heard;
    source.addListener([&](const std::optional<std::string>&) { throw std::runtime_error("listener broke"); });
    source.addListener([&](const std::optional<std::string>& t) {
        heard.push_back("b:" + t.value_or(""));
        source.addListener([&](const std::optional<std::string>& u) { heard.push_back("c:" + u.value_or("")); });
    });
    for (const Json& arg : {Json("t1"), Json(""), Json(5), Json("t2")})
        channels.sendToApp(embedding::channels::kPush, "onPushToken", arg).ignore();
    loop.runUntilIdle();
    // The listener added during a delivery is first told at the next one.
    EXPECT_EQ(heard, (std::vector<std::string>{"b:t1", "b:t2", "c:t2"}));

    auto noToken = source.currentToken();
    loop.runUntilIdle();
    EXPECT_EQ(noToken.get(), std::nullopt);
}

TEST(PushNativeBridgeTest, TapsFromTheNativeSideReachTheHandler) {
    platform::TestEventLoop loop;
    embedding::FakePlatformChannels channels;
    MethodChannelPushNativeBridge bridge(embedding::channels::kPush);
    std::vector<PushTap> taps;
    bridge.setTapHandler([&](const PushTap& t) { taps.push_back(t); });
    channels.sendToApp(embedding::channels::kPush, "onTap", Json{{"nid", "n1"}, {"data", R"({"type":"x"})"}}).ignore();
    channels.sendToApp(embedding::channels::kPush, "onTap", Json{{"data", "{bad"}}).ignore();
    channels.sendToApp(embedding::channels::kPush, "other", Json()).ignore();
    loop.runUntilIdle();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].data, (Json{{"type", "x"}}));
    auto initial = bridge.getInitialTap();
    auto token = bridge.getPushToken();
    auto cleared = bridge.clearRenderCredential();
    loop.runUntilIdle();
    EXPECT_EQ(initial.get(), std::nullopt);
    EXPECT_EQ(token.get(), std::nullopt);
    EXPECT_TRUE(cleared.isReady());
}

// A push service client that answers and writes down what it was asked.
class RecordingPushClient final : public PushServiceClient {
public:
    std::vector<std::string> calls;
    bool granted = false;
    bool initialised = true;
    platform::Future<void> login(const std::string& id) override { return note("login " + id); }
    platform::Future<void> logout() override { return note("logout"); }
    platform::Future<void> addEmail(const std::string& e) override { return note("email " + e); }
    platform::Future<void> addTag(const std::string& k, const std::string& v) override {
        return note("tag " + k + "=" + v);
    }
    platform::Future<void> optIn() override { return note("optIn"); }
    bool permission() override { return calls.push_back("permission"), granted; }
    std::optional<bool> optedIn() override { return calls.push_back("optedIn"), std::optional<bool>(); }
    std::optional<std::string> subscriptionId() override { return std::nullopt; }
    std::optional<std::string> subscriptionToken() override { return std::nullopt; }
    platform::Future<std::string> onesignalId() override {
        calls.push_back("onesignalId");
        if (!initialised) return platform::Future<std::string>::failed(std::make_exception_ptr(std::runtime_error("no")));
        return platform::makeReadyFuture(std::string("os-1"));
    }
    void observeSubscription(std::function<void(std::optional<std::string>)>) override {}
    bool refuseObservers = false;
    std::vector<std::function<void()>> userListeners;
    std::vector<std::function<void(bool, bool)>> subscriptionListeners;
    std::vector<std::function<void(bool)>> permissionListeners;
    PushObserverRemoval observeUserState(std::function<void()> l) override { return listen("user", userListeners, l); }
    PushObserverRemoval observePushSubscription(std::function<void(bool, bool)> l) override {
        return listen("subscription", subscriptionListeners, l);
    }
    PushObserverRemoval observePermission(std::function<void(bool)> l) override {
        return listen("permission", permissionListeners, l);
    }
    // Every listener still held of each kind, told at once.
    void changeUser() {
        for (auto& l : userListeners)
            if (l) l();
    }
    void changeSubscription(bool before, bool after) {
        for (auto& l : subscriptionListeners)
            if (l) l(before, after);
    }
    void changePermission(bool granted) {
        for (auto& l : permissionListeners)
            if (l) l(granted);
    }

private:
    template <class F>
    PushObserverRemoval listen(const std::string& kind, std::vector<F>& into, F listener) {
        calls.push_back("observe " + kind);
        if (refuseObservers) throw std::runtime_error("observers refused");
        into.push_back(std::move(listener));
        const std::size_t at = into.size() - 1;
        return [this, kind, &into, at] {
            calls.push_back("unobserve " + kind);
            into[at] = nullptr;
        };
    }
    platform::Future<void> note(std::string call) {
        calls.push_back(std::move(call));
        return platform::makeReadyFuture();
    }
};

TEST(OneSignalServiceTest, LoginStepsOnAPhoneAndNoCallOnTheDesktop) {
    platform::TestEventLoop loop;
    auto client = std::make_shared<RecordingPushClient>();
    bool mobile = true;
    OneSignalService service({client, [&] { return mobile; }, {}});

    service.login("").ignore();
    loop.runUntilIdle();
    EXPECT_TRUE(client->calls.empty());

    auto in = service.login("m1", std::string("dana@example.test"));
    loop.advance(2s);
    ASSERT_TRUE(in.isReady());
    EXPECT_EQ(client->calls,
              (std::vector<std::string>{"login m1", "permission", "email dana@example.test", "tag platform=native"}));

    client->calls.clear();
    client->granted = true;
    auto status = service.getNotificationStatus();
    loop.runUntilIdle();
    EXPECT_EQ(status.get(), (Json{{"hasPermission", true}, {"isOptedIn", false}, {"isEnabled", false}}));
    client->initialised = false;
    client->calls.clear();
    auto before = service.getNotificationStatus();
    loop.runUntilIdle();
    EXPECT_EQ(before.get(), (Json{{"hasPermission", false}, {"isOptedIn", false}, {"isEnabled", false}}));
    EXPECT_EQ(client->calls, std::vector<std::string>{"onesignalId"});

    mobile = false;
    client->calls.clear();
    auto desktopIn = service.login("m1", std::string("dana@example.test"));
    auto desktopOut = service.logout();
    auto desktopStatus = service.getNotificationStatus();
    loop.runUntilIdle();
    EXPECT_TRUE(desktopIn.isReady() && desktopOut.isReady() && desktopStatus.isReady());
    EXPECT_TRUE(client->calls.empty());
}

// The session's observers reach the push service on a phone and are taken
// back by the answer; on the desktop, or when the service refuses them,
// nothing is held and nothing fails.
TEST(OneSignalServiceTest, UserObserversAreHeldUntilTakenBackAndNeverReachTheDesktop) {
    platform::TestEventLoop loop;
    auto client = std::make_shared<RecordingPushClient>();
    bool mobile = true;
    OneSignalService service({client, [&] { return mobile; }, {}});
    int users = 0, permissions = 0;
    std::vector<std::pair<bool, bool>> subscriptions;
    OneSignalService::UserObservers observers{
        .userStateChanged = [&] { ++users; },
        .pushSubscriptionChanged = [&](bool before, bool after) { subscriptions.emplace_back(before, after); },
        .permissionChanged = [&](bool) { ++permissions; }};

    std::function<void()> remove = service.addUserObservers(observers);
    EXPECT_EQ(client->calls,
              (std::vector<std::string>{"observe user", "observe subscription", "observe permission"}));
    client->changeUser();
    client->changeSubscription(false, true);
    client->changePermission(true);
    EXPECT_EQ(users, 1);
    EXPECT_EQ(subscriptions, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_EQ(permissions, 1);
    client->calls.clear();
    remove();
    EXPECT_EQ(client->calls,
              (std::vector<std::string>{"unobserve user", "unobserve subscription", "unobserve permission"}));
    client->changeUser();
    client->changeSubscription(true, false);
    client->changePermission(false);
    EXPECT_EQ(users, 1);
    EXPECT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(permissions, 1);

    // Refused: nothing held, nothing thrown, the answer harmless.
    client->calls.clear();
    client->refuseObservers = true;
    std::function<void()> none;
    EXPECT_NO_THROW(none = service.addUserObservers(observers));
    EXPECT_EQ(client->calls.size(), 3u);
    EXPECT_NO_THROW(none());

    // The desktop: no call at all.
    mobile = false;
    client->calls.clear();
    client->refuseObservers = false;
    std::function<void()> idle = service.addUserObservers(observers);
    idle();
    EXPECT_TRUE(client->calls.empty());
}

// A push API that answers from a table and counts its calls.
class FakePushApi final : public PushApi {
public:
    int unregisters = 0;
    int renders = 0;
    std::optional<Json> render;
    std::vector<std::string> renderBearers;
    // Answers only when the test says so.
    std::optional<platform::Promise<std::optional<Json>>> held;
    platform::Future<void> unregisterDevice(std::string, std::string) override {
        ++unregisters;
        return platform::makeReadyFuture();
    }
    platform::Future<std::optional<Json>> fetchRender(std::string, std::string bearer) override {
        ++renders;
        renderBearers.push_back(bearer);
        if (held) return held->future();
        return platform::makeReadyFuture(render);
    }
};

class DirectPushRegistrarTest : public ::testing::Test {
protected:
    std::shared_ptr<DirectPushRegistrar> make(bool mobile, bool built = false) {
        DirectPushRegistrar::Options o;
        o.mobile = [mobile] { return mobile; };
        o.registrationBuilt = built;
        o.bridge = bridge;
        o.makeTokenSource = [this] {
            return pushTokenSourceFor(PushTokenSourceKind::native, bridge, pushServiceClient());
        };
        o.makeApi = [this] { return api; };
        o.bearer = [this] { return bearer; };
        o.tapHandler = [this](const Json& p) { delivered.push_back(p); };
        o.now = [this] { return platform::LoopClock(loop).now(); };
        return DirectPushRegistrar::create(std::move(o));
    }

    platform::TestEventLoop loop;
    embedding::FakePlatformChannels channels;
    std::shared_ptr<PushNativeBridge> bridge =
        std::make_shared<MethodChannelPushNativeBridge>(embedding::channels::kPush);
    std::shared_ptr<FakePushApi> api = std::make_shared<FakePushApi>();
    std::optional<std::string> bearer;
    std::vector<Json> delivered;
};

TEST_F(DirectPushRegistrarTest, OnTheDesktopEveryEntryReturnsAtOnceWithoutACall) {
    auto r = make(false);
    r->start();
    auto out = r->unregister(std::string("bearer-1"));
    auto login = r->onLogin();
    auto cleared = r->clearCredentialIfSignedOut();
    auto pending = r->takePendingTapData("bearer-1");
    loop.runUntilIdle();
    EXPECT_TRUE(out.isReady() && login.isReady() && cleared.isReady());
    EXPECT_EQ(pending.get(), std::nullopt);
    EXPECT_EQ(api->unregisters + api->renders, 0);
    EXPECT_TRUE(channels.calls(embedding::channels::kPush).empty());
    EXPECT_EQ(r->runsStarted(), 0);
}

TEST_F(DirectPushRegistrarTest, TapsWithDataWithAnIdAndWhileSignedOut) {
    auto r = make(true);
    // A payload never fetches render data.
    r->handleTap(PushTap{"n1", Json{{"type", "caseLike"}}}).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(api->renders, 0);
    // Signed in, an id alone fetches it; an empty "data" gives the empty map.
    bearer = "bearer-1";
    api->render = Json{{"data", Json::object()}};
    r->handleTap(PushTap{"n2", std::nullopt}).ignore();
    api->render = Json{{"data", R"({"action":"view_chat","referenceId":"r1"})"}};
    r->handleTap(PushTap{"n3", std::nullopt}).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(api->renders, 2);
    // Signed out: the empty payload at once, the id kept for after sign-in.
    bearer.reset();
    r->handleTap(PushTap{"n4", std::nullopt}).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(delivered, (std::vector<Json>{Json{{"type", "caseLike"}}, Json::object(),
                                            Json{{"action", "view_chat"}, {"referenceId", "r1"}}, Json::object()}));
    EXPECT_TRUE(r->hasPendingTap());

    auto first = r->takePendingTapData("bearer-2");
    auto second = r->takePendingTapData("bearer-2");
    loop.runUntilIdle();
    EXPECT_EQ(first.get(), (Json{{"action", "view_chat"}, {"referenceId", "r1"}}));
    EXPECT_EQ(second.get(), std::nullopt);
    EXPECT_EQ(api->renders, 3);
}

TEST_F(DirectPushRegistrarTest, APendingTapOlderThanTenMinutesFetchesNothing) {
    auto r = make(true);
    api->render = Json{{"data", {{"type", "caseLike"}}}};
    r->handleTap(PushTap{"n1", std::nullopt}).ignore();
    loop.advance(600s);
    auto inTime = r->takePendingTapData("b");
    loop.runUntilIdle();
    EXPECT_EQ(inTime.get(), (Json{{"type", "caseLike"}}));
    r->handleTap(PushTap{"n2", std::nullopt}).ignore();
    loop.advance(601s);
    const int before = api->renders;
    auto late = r->takePendingTapData("b");
    loop.runUntilIdle();
    EXPECT_EQ(late.get(), std::nullopt);
    EXPECT_EQ(api->renders, before);
}

TEST_F(DirectPushRegistrarTest, TokenChangesWithinTheDebounceGiveOneForcedRun) {
    auto r = make(true, true);
    r->start();
    loop.runUntilIdle();
    channels.sendToApp(embedding::channels::kPush, "onPushToken", "t1").ignore();
    loop.advance(200ms);
    channels.sendToApp(embedding::channels::kPush, "onPushToken", "t1").ignore();
    loop.advance(600ms);
    EXPECT_EQ(r->runsStarted(), 1);
    EXPECT_EQ(r->forcedRuns(), 1);
    // The start's own timer asks for one more, unforced.
    loop.advance(3s);
    EXPECT_EQ(r->runsStarted(), 2);
    EXPECT_EQ(r->forcedRuns(), 1);
}

// A tap while nobody is signed in: the next sign-in stashes its route; when
// member A's sign-in ran out of time before the answer came, the late answer
// is dropped and member B, signed in by then, gets nothing of it.
TEST_F(DirectPushRegistrarTest, APendingTapIsStashedForTheSignInThatAskedAndDroppedWhenLate) {
    auto r = make(true);
    std::uint64_t generation = 0;
    std::vector<std::string> stashed;
    auto stash = [&](const std::string& route) { stashed.push_back(route); };
    auto currentGeneration = [&] { return generation; };

    api->render = Json{{"data", {{"action", "view_chat"}, {"referenceId", "r 1"}}}};
    r->handleTap(PushTap{"n1", std::nullopt}).ignore();
    loop.runUntilIdle();
    auto resolved = resolvePendingPushTap(*r, "bearer-a", currentGeneration, stash);
    loop.runUntilIdle();
    ASSERT_TRUE(resolved.isReady());
    EXPECT_EQ(stashed, std::vector<std::string>{"/chat/r%201"});

    stashed.clear();
    api->held.emplace();
    r->handleTap(PushTap{"n2", std::nullopt}).ignore();
    loop.runUntilIdle();
    auto late = resolvePendingPushTap(*r, "bearer-a", currentGeneration, stash);
    loop.runUntilIdle();
    // A's bound runs out; A signs out and B signs in; then A's answer comes.
    ++generation;
    auto forB = resolvePendingPushTap(*r, "bearer-b", currentGeneration, stash);
    api->held->setValue(Json{{"data", {{"action", "view_case"}, {"referenceId", "c1"}}}});
    loop.runUntilIdle();
    EXPECT_TRUE(late.isReady() && forB.isReady());
    EXPECT_TRUE(stashed.empty());
    EXPECT_EQ(api->renderBearers, (std::vector<std::string>{"bearer-a", "bearer-a"}));
    EXPECT_FALSE(r->hasPendingTap());
}

// The push API's two routes on the shared loopback server, answering the
// status the test sets; the render route keeps the target as sent.
class PushApiServer {
public:
    PushApiServer() {
        loopback.server().Delete("/push/devices", [this](const httplib::Request&, httplib::Response& res) {
            res.status = status;
        });
        loopback.server().Get(R"(/notifications/(.+)/render)", [this](const httplib::Request& req,
                                                                      httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastTarget = req.target;
            res.status = status;
            res.set_content(R"({"data":{"type":"caseLike"}})", "application/json");
        });
        loopback.start();
    }
    std::string base() const { return loopback.url("//"); }

    testing_http::LoopbackServer loopback;
    std::atomic<int> status{200};
    std::mutex mutex;
    std::string lastTarget;
};

TEST(VexoPushApiTest, StatusesHeadersAndTheEncodedId) {
    EXPECT_EQ(kPushApiBase("https://api.example.test//"), "https://api.example.test");
    platform::TestEventLoop loop;
    PushApiServer server;
    VexoPushApi api(server.base());
    for (int status : {200, 204, 404, 501, 500, 401}) {
        server.status = status;
        auto done = api.unregisterDevice("tok-1", "bearer-1");
        ASSERT_TRUE(loop.runUntil([&] { return done.isReady(); }));
        const bool ok = status < 300 || status == 404 || status == 501;
        EXPECT_EQ(done.hasValue(), ok) << status;
        if (!ok) {
            try {
                done.get();
            } catch (const PushApiException& e) {
                EXPECT_EQ(e.status(), status);
                EXPECT_EQ(std::string(e.what()), "PushApiException(" + std::to_string(status) + ")");
            }
        }
    }
    const std::vector<testing_http::SeenRequest> seen = server.loopback.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().method, "DELETE");
    EXPECT_EQ(seen.back().header("Authorization"), "Bearer bearer-1");
    EXPECT_TRUE(seen.back().hasHeader("X-Client-Id"));
    EXPECT_EQ(Json::parse(seen.back().body), (Json{{"token", "tok-1"}}));
    server.status = 200;
    auto render = api.fetchRender("a/b", "bearer-1");
    ASSERT_TRUE(loop.runUntil([&] { return render.isReady(); }));
    EXPECT_EQ(render.get(), (Json{{"data", {{"type", "caseLike"}}}}));
    {
        std::lock_guard lock(server.mutex);
        EXPECT_EQ(server.lastTarget, "/notifications/a%2Fb/render");
    }
    server.status = 403;
    auto refused = api.fetchRender("n1", "bearer-1");
    ASSERT_TRUE(loop.runUntil([&] { return refused.isReady(); }));
    EXPECT_EQ(refused.get(), std::nullopt);
}

TEST(WebPushRegistrarTest, NothingToTurnOnAndNotNowRemembersWhen) {
    platform::TestEventLoop loop;
    auto prefs = std::make_shared<testing::MemoryPreferences>();
    WebPushRegistrar registrar({[prefs] { return prefs; }, [] { return platform::DateTime::utc(2026, 3, 5, 9, 30); }});
    auto on = registrar.enableFromGesture();
    loop.runUntilIdle();
    EXPECT_FALSE(on.get());
    EXPECT_FALSE(registrar.offerVisible());
    registrar.snoozeOffer().ignore();
    loop.runUntilIdle();
    EXPECT_EQ(prefs->getString(kWebPushBannerDismissedAtKey), std::optional<std::string>("2026-03-05T09:30:00.000Z"));
}

TEST(IMessageCredentialMirrorTest, TheFlagAndTheDesktopMakesNoChannelCall) {
    struct Case {
        Json flags;
        bool allowed;
    };
    const Case cases[] = {
        {{{"imessage_app", "on"}}, true},  {{{"imessage_app", " ON "}}, true}, {{{"imessage_app", "yes"}}, false},
        {{{"imessage_app", true}}, false}, {Json::object(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(imessageAppAllowed(RemoteFlags::fromJsonObject(c.flags)), c.allowed) << c.flags;

    platform::TestEventLoop loop;
    embedding::FakePlatformChannels channels;
    auto prefs = std::make_shared<testing::MemoryPreferences>();
    prefs->setString("AUTHENTICATED_USER_TOKEN", "bearer-1").ignore();
    auto synced = IMessageCredentialMirror::sync(prefs, true);
    EXPECT_TRUE(synced.isReady());
    EXPECT_EQ(IMessageCredentialMirror::enabled(), std::optional<bool>(true));
    auto changed = IMessageCredentialMirror::onTokenChanged(prefs);
    auto out = IMessageCredentialMirror::signOut();
    EXPECT_TRUE(changed.isReady() && out.isReady());
    EXPECT_EQ(IMessageCredentialMirror::enabled(), std::optional<bool>(false));
    loop.runUntilIdle();
    EXPECT_TRUE(channels.calls(embedding::channels::kIMessage).empty());
    EXPECT_FALSE(prefs->containsKey(kIMessageInstallMarkerKey));
}

// As a phone runs it: the chain keeps saves and clears in order.
TEST(IMessageCredentialMirrorTest, OnAPhoneTheFirstSyncClearsThenSavesAndSignOutClears) {
    platform::TestEventLoop loop;
    embedding::FakePlatformChannels channels;
    channels.setMethodHandler("test/imessage", [](const std::string&, const Json&) { return Json(true); });
    auto prefs = std::make_shared<testing::MemoryPreferences>();
    prefs->setString("AUTHENTICATED_USER_TOKEN", "bearer-1").ignore();
    prefs->setString("AUTHENTICATED_USER_TOKEN_EXPIRES_AT", "2026-03-05T10:00:00Z").ignore();
    MessagingCredentialMirror mirror({"test/imessage", [] { return true; }});
    auto methods = [&] {
        std::vector<std::string> out;
        for (const auto& c : channels.calls("test/imessage")) out.push_back(c.method);
        return out;
    };

    // Disabled: nothing on a token change.
    mirror.onTokenChanged(prefs).ignore();
    loop.runUntilIdle();
    EXPECT_TRUE(methods().empty());

    mirror.sync(prefs, true).ignore();
    loop.runUntilIdle();
    mirror.signOut().ignore();
    loop.runUntilIdle();
    EXPECT_EQ(methods(), (std::vector<std::string>{"clearCredential", "saveCredential", "clearCredential"}));
    const Json& saved = *channels.calls("test/imessage")[1].args;
    EXPECT_EQ(saved["token"], "bearer-1");
    EXPECT_EQ(saved["expiresAt"], "2026-03-05T10:00:00Z");
    EXPECT_TRUE(saved.contains("apiBase") && saved.contains("appBase"));
    EXPECT_EQ(prefs->getBool(kIMessageInstallMarkerKey), std::optional<bool>(true));

    // The flag off: each sync clears; the marker is not written again.
    channels.clearCalls();
    mirror.sync(prefs, false).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(methods(), std::vector<std::string>{"clearCredential"});
    // A failing channel does not stop the chain.
    channels.setMethodHandler("test/imessage", [](const std::string&, const Json&) -> Json {
        throw embedding::PlatformError("broken", "no extension");
    });
    channels.clearCalls();
    mirror.sync(prefs, true).ignore();
    mirror.sync(prefs, true).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(methods(), (std::vector<std::string>{"saveCredential", "saveCredential"}));
    // A sign-out right after a sync: the queued sync finds the mirror off and
    // gives the extension nothing.
    channels.clearCalls();
    mirror.sync(prefs, true).ignore();
    mirror.signOut().ignore();
    loop.runUntilIdle();
    EXPECT_EQ(methods(), (std::vector<std::string>{"clearCredential", "clearCredential"}));
}

}  // namespace
}  // namespace quorvane
