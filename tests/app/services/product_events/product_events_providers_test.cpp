#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

#include "app/api/grpc_remote_flags.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/product_events/app_lifecycle_source.h"
#include "app/services/product_events/app_opened_tracker.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace platform;
using namespace quorvane;
using json = nlohmann::ordered_json;

namespace {

const StateProvider<RemoteFlagsSessionState> testSessionState(
    "testSessionState", [](Ref) { return RemoteFlagsSessionState{}; }, Lifetime::kept);

// A lifecycle binding the test drives by hand.
class ManualLifecycle : public AppLifecycleSource {
public:
    explicit ManualLifecycle(std::optional<AppLifecycleState> start) : state_(start) {}
    std::optional<AppLifecycleState> state() const override { return state_; }
    Stream<AppLifecycleState> changes() const override { return controller_.stream(); }
    void moveTo(AppLifecycleState s) {
        state_ = s;
        controller_.add(s);
    }
    bool listened() const { return controller_.hasListener(); }

private:
    std::optional<AppLifecycleState> state_;
    StreamController<AppLifecycleState> controller_{StreamController<AppLifecycleState>::Kind::broadcast};
};

class ProductEventsProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        PollEtagInterceptor::instance()->clear();
        server.server().Get("/app/flags", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            if (failFlags) {
                res.status = 500;
                return;
            }
            res.set_content(json{{"flags", {{"product_events", productEvents}}}}.dump(), "application/json");
        });
        server.server().Post("/api/events", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        server.start();
        session.bearer = "tok";
    }
    void TearDown() override { container.reset(); }

    void makeContainer(std::shared_ptr<AppLifecycleSource> lifecycle = nullptr) {
        ApiConfig config;
        config.apiBaseUrl = server.url();
        ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(
            remoteFlagsSessionStateProvider.overrideWith([](Ref r) { return r.watch(testSessionState); }));
        if (lifecycle) o.overrides.push_back(appLifecycleSourceProvider.overrideWithValue(lifecycle));
        container = std::make_unique<ProviderContainer>(o);
    }
    void signIn(bool on, std::uint64_t ends = 0) {
        notifier(*container, testSessionState)->setState(RemoteFlagsSessionState{on, ends});
    }
    void setFlag(const std::string& value) {
        std::lock_guard<std::mutex> lock(mutex);
        productEvents = value;
    }
    std::vector<std::string> sentNames() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) {
            if (r.path != "/api/events") continue;
            json body = json::parse(r.body);
            for (const auto& e : body["events"]) out.push_back(e["name"].get<std::string>());
        }
        return out;
    }
    std::shared_ptr<ProductEventsClient> events() { return read(*container, productEventsClientProvider); }

    TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer server;
    std::mutex mutex;
    std::string productEvents = "on";
    std::atomic<bool> failFlags{false};
    std::unique_ptr<ProviderContainer> container;
};

}  // namespace

TEST(ProductEventsSwitchOfTest, LoadingIsUnknownAFailureIsOffAndTheMapDecides) {
    auto on = RemoteFlags::fromJsonObject(json{{"product_events", "on"}});
    auto error = std::make_exception_ptr(std::runtime_error("flags"));
    EXPECT_EQ(productEventsSwitchOf(AsyncValue<RemoteFlags>::loading()), ProductEventsSwitch::unknown);
    EXPECT_EQ(productEventsSwitchOf(AsyncValue<RemoteFlags>::data(on).reloading()), ProductEventsSwitch::unknown);
    EXPECT_EQ(productEventsSwitchOf(AsyncValue<RemoteFlags>::data(on)), ProductEventsSwitch::on);
    EXPECT_EQ(productEventsSwitchOf(AsyncValue<RemoteFlags>::data(RemoteFlags())), ProductEventsSwitch::off);
    EXPECT_EQ(productEventsSwitchOf(AsyncValue<RemoteFlags>::error(error)), ProductEventsSwitch::off);
    EXPECT_EQ(productEventsSwitchOf(AsyncValue<RemoteFlags>::error(error, on)), ProductEventsSwitch::off);
}

TEST_F(ProductEventsProvidersTest, OneKeptClientThatFollowsTheRemoteFlag) {
    makeContainer();
    auto client = events();
    loop.runUntilIdle();
    EXPECT_EQ(events(), client);  // kept with nobody listening

    // While the flags load the event waits; signed out the map is empty, so
    // the next flush discards it and later events are dropped at once.
    client->track("signup_started");
    EXPECT_EQ(client->queuedCount(), 1u);
    loop.advance(2s);
    EXPECT_EQ(client->queuedCount(), 0u);
    client->track("signup_started");
    EXPECT_EQ(client->queuedCount(), 0u);

    signIn(true);
    loop.runUntilIdle();
    client->track("app_opened");  // the flags are being fetched: queued
    EXPECT_EQ(client->queuedCount(), 1u);
    loop.runUntilIdle();
    EXPECT_TRUE(sentNames().empty());
    loop.advance(2s);
    EXPECT_EQ(sentNames(), std::vector<std::string>{"app_opened"});
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok");

    setFlag("off");
    signIn(true, 1);  // fetched again at the session's end
    loop.runUntilIdle();
    client->track("app_opened");
    loop.runUntilIdle();
    loop.advance(2s);
    client->track("app_opened");
    EXPECT_EQ(client->queuedCount(), 0u);
    EXPECT_EQ(sentNames().size(), 1u);
}

TEST_F(ProductEventsProvidersTest, AFailedFlagFetchSwitchesEventsOff) {
    failFlags = true;
    makeContainer();
    auto client = events();
    signIn(true);
    client->track("app_opened");
    EXPECT_EQ(client->queuedCount(), 1u);
    auto sub = listen(*container, grpcRemoteFlagsProvider,
                      [](const AsyncValue<RemoteFlags>*, const AsyncValue<RemoteFlags>&) {});
    loop.runUntilIdle();
    loop.advance(750ms);  // the REST client's own retries of the GET
    ASSERT_TRUE(read(*container, grpcRemoteFlagsProvider).hasError());
    loop.advance(2s);
    EXPECT_EQ(client->queuedCount(), 0u);
    EXPECT_TRUE(sentNames().empty());
    sub.close();
}

TEST_F(ProductEventsProvidersTest, TheContainerDisposesTheClientAndItsTimer) {
    makeContainer();
    auto client = events();
    signIn(true);
    loop.runUntilIdle();
    client->track("app_opened");
    EXPECT_GE(loop.pendingTimers(), 1u);
    container.reset();
    EXPECT_EQ(loop.pendingTimers(), 0u);
    loop.advance(5s);
    EXPECT_TRUE(sentNames().empty());
    client->track("app_opened");  // outlived its container: ignored
    EXPECT_EQ(client->queuedCount(), 1u);
}

TEST_F(ProductEventsProvidersTest, TheTrackerReportsOpeningsFromTheBinding) {
    auto lifecycle = std::make_shared<ManualLifecycle>(AppLifecycleState::hidden);
    makeContainer(lifecycle);
    signIn(true);
    loop.runUntilIdle();
    auto tracker = read(*container, appOpenedTrackerProvider);
    loop.runUntilIdle();
    EXPECT_EQ(read(*container, appOpenedTrackerProvider), tracker);  // not released when unwatched
    EXPECT_FALSE(tracker->inForeground());
    EXPECT_TRUE(lifecycle->listened());

    lifecycle->moveTo(AppLifecycleState::inactive);
    lifecycle->moveTo(AppLifecycleState::resumed);  // first shown
    lifecycle->moveTo(AppLifecycleState::inactive);
    lifecycle->moveTo(AppLifecycleState::resumed);  // focus back: not an opening
    loop.advance(2s);
    EXPECT_EQ(sentNames(), std::vector<std::string>{"app_opened"});

    container.reset();  // the tracker stops listening with its provider
    EXPECT_FALSE(lifecycle->listened());
}

TEST_F(ProductEventsProvidersTest, WithoutABindingTheTrackerCountsTheStartAsAnOpening) {
    makeContainer();
    signIn(true);
    loop.runUntilIdle();
    auto tracker = read(*container, appOpenedTrackerProvider);
    EXPECT_TRUE(tracker->inForeground());
    loop.advance(2s);
    EXPECT_EQ(sentNames(), std::vector<std::string>{"app_opened"});
}
