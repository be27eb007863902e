// The container's dispatcher and call observer: modes and the endpoint read
// at each call, and the statistics leaving through the real product events
// client to a loopback HTTP server when the application goes away.
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/config/root/app_version.h"
#include "app/services/grpc/transport/grpc_endpoint_resolver.h"
#include "app/services/product_events/app_lifecycle_source.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

const platform::StateProvider<GrpcMode> testChatMode("testChatMode", [](platform::Ref) { return GrpcMode::on; });
const platform::StateProvider<GrpcEndpointMap> testEndpoints("testEndpoints", [](platform::Ref) {
    return GrpcEndpointMap{{GrpcService::api, GrpcEndpoint{true, "api.example.test", 443}}};
});

class TestLifecycle final : public AppLifecycleSource {
public:
    std::optional<platform::AppLifecycleState> state() const override { return platform::AppLifecycleState::resumed; }
    platform::Stream<platform::AppLifecycleState> changes() const override { return controller.stream(); }
    void moveTo(platform::AppLifecycleState s) { controller.add(s); }
    bool listened() const { return controller.hasListener(); }

    mutable platform::StreamController<platform::AppLifecycleState> controller{
        platform::StreamController<platform::AppLifecycleState>::Kind::broadcast};
};

class GrpcDispatchProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppVersion::reset();
        server_.server().Post("/api/events", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        server_.start();
        platform::BaseOptions options;
        options.baseUrl = server_.url();
        auto events = std::make_shared<ProductEventsClient>(platform::Vexo::create(options),
                                                            []() { return ProductEventsSwitch::on; });

        platform::ProviderContainer::Options o;
        for (GrpcArea area : allGrpcAreas()) {
            if (area == GrpcArea::chat)
                o.overrides.push_back(
                    grpcModeProvider(area).overrideWith([](platform::Ref r) { return r.watch(testChatMode); }));
            else
                o.overrides.push_back(grpcModeProvider(area).overrideWithValue(GrpcMode::off));
        }
        o.overrides.push_back(grpcEndpointsProvider.overrideWith([](platform::Ref r) { return r.watch(testEndpoints); }));
        o.overrides.push_back(productEventsClientProvider.overrideWithValue(events));
        o.overrides.push_back(
            appLifecycleSourceProvider.overrideWithValue(std::static_pointer_cast<AppLifecycleSource>(lifecycle_)));
        container_ = std::make_unique<platform::ProviderContainer>(o);
    }

    void TearDown() override {
        container_.reset();
        loop_.runUntilIdle();
        server_.stop();
    }

    void setChatMode(GrpcMode mode) { platform::notifier(*container_, testChatMode)->setState(mode); }
    void setEndpoints(GrpcEndpointMap map) { platform::notifier(*container_, testEndpoints)->setState(std::move(map)); }

    std::vector<json> sentStats() const {
        std::vector<json> out;
        for (const auto& request : server_.requests()) {
            json body = json::parse(request.body);
            for (const auto& e : body.at("events"))
                if (e.at("name") == "grpc_call_stats") out.push_back(e.value("props", json::object()));
        }
        return out;
    }

    platform::TestEventLoop loop_;
    testing_http::LoopbackServer server_;
    std::shared_ptr<TestLifecycle> lifecycle_ = std::make_shared<TestLifecycle>();
    std::unique_ptr<platform::ProviderContainer> container_;
};

TEST_F(GrpcDispatchProvidersTest, TheDispatcherReadsModeAndEndpointAtEachCall) {
    auto fallback = platform::read(*container_, restFallbackProvider);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(platform::read(*container_, restFallbackProvider), fallback) << "one for the container";
    EXPECT_EQ(fallback->readMode(GrpcArea::chat), GrpcMode::on);
    EXPECT_EQ(fallback->readMode(GrpcArea::jobs), GrpcMode::off);

    setChatMode(GrpcMode::shadow);
    EXPECT_EQ(fallback->readMode(GrpcArea::chat), GrpcMode::shadow);
    EXPECT_EQ(fallback->writeMode(GrpcArea::chat), GrpcMode::off);

    setChatMode(GrpcMode::on);
    setEndpoints({});
    EXPECT_EQ(fallback->readMode(GrpcArea::chat), GrpcMode::off) << "no endpoint: every area is off";
    EXPECT_EQ(platform::read(*container_, restFallbackProvider), fallback) << "not rebuilt by a flag or endpoint";
}

TEST_F(GrpcDispatchProvidersTest, CallsReachTheProductEventsClientWhenTheAppIsPaused) {
    auto fallback = platform::read(*container_, restFallbackProvider);
    auto f = fallback->read(
        GrpcArea::chat, []() { return platform::makeReadyFuture(std::string("grpc")); }, "listChatRooms",
        []() { return platform::makeReadyFuture(std::string("rest")); });
    loop_.runUntilIdle();
    EXPECT_EQ(f.get(), "grpc");
    EXPECT_TRUE(server_.requests().empty()) << "waits for the report";

    lifecycle_->moveTo(platform::AppLifecycleState::inactive);
    loop_.runUntilIdle();
    EXPECT_TRUE(server_.requests().empty()) << "losing focus is not leaving";

    lifecycle_->moveTo(platform::AppLifecycleState::paused);
    loop_.runUntilIdle();
    auto stats = sentStats();
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].value("area", ""), "chat");
    EXPECT_EQ(stats[0].value("operation", ""), "listChatRooms");
    EXPECT_EQ(stats[0].value("outcome", ""), "grpc");
    EXPECT_EQ(stats[0].value("count", 0), 1);
    EXPECT_EQ(stats[0].value("bkt_25", 0), 1);
    EXPECT_EQ(stats[0].value("app_version", ""), "unknown");
    EXPECT_EQ(stats[0].value("flavor", ""), "unknown");
    EXPECT_EQ(stats[0].value("platform", ""), "linux");
}

TEST_F(GrpcDispatchProvidersTest, TheReportTimerRunsOnTheContainersClockAndStopsWithIt) {
    auto observer = platform::read(*container_, grpcCallObserverProvider);
    observer->record(GrpcCallEvent{GrpcArea::chat, "getChatRoom", GrpcCallOutcome::fallback, 12, 40, std::nullopt});
    observer->record(GrpcCallEvent{GrpcArea::jobs, "listJobs", GrpcCallOutcome::rest, std::nullopt, 40, std::nullopt});
    loop_.advance(600s);
    loop_.advance(2s);  // the product events client's own batching delay
    loop_.runUntilIdle();
    auto stats = sentStats();
    ASSERT_EQ(stats.size(), 1u) << "jobs is off";
    EXPECT_EQ(stats[0].value("code", 0), 12);

    observer->record(GrpcCallEvent{GrpcArea::chat, "getChatRoom", GrpcCallOutcome::grpc, std::nullopt, 40, std::nullopt});
    EXPECT_TRUE(lifecycle_->listened());
    container_.reset();
    EXPECT_FALSE(lifecycle_->listened());
    loop_.advance(700s);
    loop_.runUntilIdle();
    EXPECT_EQ(sentStats().size(), 1u) << "unreported groups go with the container";
    observer->record(GrpcCallEvent{GrpcArea::chat, "getChatRoom", GrpcCallOutcome::grpc, std::nullopt, 40, std::nullopt});
    EXPECT_EQ(loop_.pendingTimers(), 0u);
}

}  // namespace
}  // namespace quorvane
