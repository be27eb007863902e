#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>

#include "app/api/grpc_remote_flags.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/product_events/product_events_client.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace platform;
using namespace quorvane;
using json = nlohmann::ordered_json;

namespace {

class ProductEventsClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        PollEtagInterceptor::instance()->clear();
        server.server().Post("/api/events", [this](const httplib::Request&, httplib::Response& res) {
            if (fail) {
                res.status = 500;
                res.set_content(R"({"error":"server_error"})", "application/json");
                return;
            }
            res.set_content(R"({"accepted":1})", "application/json");
        });
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        session.bearer = "member-token";
        rest = VexoInstance::create(session.hooks(), {}, config);
        events = std::make_shared<ProductEventsClient>(rest->client(), [this] { return state; });
    }

    // The bodies POSTed to "/api/events", in order.
    std::vector<json> batches() const {
        std::vector<json> out;
        for (const auto& r : server.requests())
            if (r.path == "/api/events") out.push_back(json::parse(r.body));
        return out;
    }
    static std::vector<std::string> names(const json& batch) {
        std::vector<std::string> out;
        for (const auto& e : batch["events"]) out.push_back(e["name"].get<std::string>());
        return out;
    }
    void trackMany(int n, const std::string& name = "app_opened") {
        for (int i = 0; i < n; ++i) events->track(name);
    }
    void flushNow() {
        auto f = events->flush();
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
        EXPECT_FALSE(f.hasError());
    }

    TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer server;
    std::atomic<bool> fail{false};
    ProductEventsSwitch state = ProductEventsSwitch::on;
    std::shared_ptr<VexoInstance> rest;
    std::shared_ptr<ProductEventsClient> events;
};

}  // namespace

TEST_F(ProductEventsClientTest, OnlyAllowedKeysWithSafeValuesAreSentThroughTheSharedClient) {
    events->track("map_layer_toggled", json{{"layer", "practices"}, {"on", true}, {"zoom", 7}});
    flushNow();
    auto sent = batches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), R"({"events":[{"name":"map_layer_toggled","props":{"layer":"practices","on":true}}]})");
    auto request = server.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Authorization"), "Bearer member-token");
}

TEST_F(ProductEventsClientTest, UnsafeValuesDropThePropertyNotTheEvent) {
    struct Case {
        json value;
        bool kept;
    };
    const std::vector<Case> cases{
        {2.5, false},
        {"has-hyphen", false},
        {std::string(65, 'a'), false},
        {"", false},
        {nullptr, false},
        {json::array({"a"}), false},
        {json{{"a", 1}}, false},
        {"caf\xc3\xa9", false},
        {"with space", false},
        {std::string(64, 'z'), true},
        {"Mixed_Case_09", true},
        {-3, true},
        {0, true},
        {false, true},
    };
    for (const Case& c : cases) {
        events->track("onboarding_step_completed", json{{"step", c.value}});
        flushNow();
        auto sent = batches();
        ASSERT_FALSE(sent.empty()) << c.value.dump();
        const json& event = sent.back()["events"][0];
        EXPECT_EQ(event["name"], "onboarding_step_completed") << c.value.dump();
        if (c.kept) {
            EXPECT_EQ(event["props"], json({{"step", c.value}})) << c.value.dump();
        } else {
            EXPECT_FALSE(event.contains("props")) << c.value.dump();
        }
    }
}

TEST_F(ProductEventsClientTest, PropertiesKeepTheirOrderAndEventsWithoutKeysCarryNone) {
    events->track("certificate_extracted", json{{"source", "camera"}, {"confidence_band", "high"}, {"extra", "x"}});
    events->track("signup_started", json{{"step", "one"}});
    events->track("certificate_added", json{{"method", "scan"}, {"source", "upload"}});
    flushNow();
    auto sent = batches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["events"].dump(),
              R"([{"name":"certificate_extracted","props":{"source":"camera","confidence_band":"high"}},)"
              R"({"name":"signup_started"},)"
              R"({"name":"certificate_added","props":{"method":"scan","source":"upload"}}])");
}

TEST_F(ProductEventsClientTest, CallStatisticsKeysPassWithTheirShadowBuckets) {
    json props{{"area", "chat"},     {"operation", "ListChatRooms"}, {"outcome", "grpc"},   {"code", 0},
               {"platform", "linux"}, {"count", 3},                  {"app_version", "1_2"}, {"flavor", "prod"},
               {"bkt_25", 1},         {"bkt_inf", 2},                {"sbkt_6400", 1},       {"sbkt_inf", 0},
               {"bkt_7", 1},          {"shadow", 1}};
    events->track("grpc_call_stats", props);
    flushNow();
    auto sent = batches();
    ASSERT_EQ(sent.size(), 1u);
    const json& kept = sent[0]["events"][0]["props"];
    EXPECT_EQ(kept.size(), 12u);
    EXPECT_FALSE(kept.contains("bkt_7"));
    EXPECT_FALSE(kept.contains("shadow"));
    EXPECT_EQ(kept["sbkt_6400"], 1);
}

TEST_F(ProductEventsClientTest, UnlistedNamesAreNeverSent) {
    for (const char* name : {"page_viewed", "", "APP_OPENED", "app_opened "}) events->track(name, json{{"step", "x"}});
    EXPECT_EQ(events->queuedCount(), 0u);
    loop.advance(10s);
    flushNow();
    EXPECT_TRUE(batches().empty());
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(ProductEventsClientTest, FortyNineWaitForTheTimerAndTheFiftiethSendsAllAtOnce) {
    trackMany(1);
    loop.advance(1s);
    trackMany(48);
    loop.advance(999ms);
    loop.runUntilIdle();
    EXPECT_TRUE(batches().empty());
    loop.advance(1ms);  // two seconds after the first
    loop.runUntilIdle();
    ASSERT_EQ(batches().size(), 1u);
    EXPECT_EQ(batches()[0]["events"].size(), 49u);

    trackMany(50);
    loop.runUntilIdle();
    ASSERT_EQ(batches().size(), 2u);
    EXPECT_EQ(batches()[1]["events"].size(), 50u);
    EXPECT_EQ(events->queuedCount(), 0u);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(ProductEventsClientTest, WhileUnknownTheQueueHoldsFiftyAndRetriesEveryTwoSeconds) {
    state = ProductEventsSwitch::unknown;
    for (int i = 0; i < 60; ++i) events->track("people_suggestions_shown", json{{"count", i}});
    EXPECT_EQ(events->queuedCount(), 50u);
    loop.advance(2s);
    loop.advance(2s);
    EXPECT_TRUE(batches().empty());
    EXPECT_EQ(events->queuedCount(), 50u);
    EXPECT_EQ(loop.pendingTimers(), 1u);

    state = ProductEventsSwitch::on;
    loop.advance(2s);
    loop.runUntilIdle();
    auto sent = batches();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0]["events"].size(), 50u);
    EXPECT_EQ(sent[0]["events"][0]["props"]["count"], 0);
    EXPECT_EQ(sent[0]["events"][49]["props"]["count"], 49);
}

TEST_F(ProductEventsClientTest, OffDropsAtOnceAndDiscardsWhatWasQueuedWhileUnknown) {
    state = ProductEventsSwitch::unknown;
    trackMany(5);
    state = ProductEventsSwitch::off;
    trackMany(5);
    EXPECT_EQ(events->queuedCount(), 5u);
    loop.advance(2s);
    loop.runUntilIdle();
    EXPECT_EQ(events->queuedCount(), 0u);
    state = ProductEventsSwitch::on;
    loop.advance(10s);
    flushNow();
    EXPECT_TRUE(batches().empty());
}

TEST_F(ProductEventsClientTest, AFailedBatchIsSwallowedAndNotQueuedAgain) {
    fail = true;
    trackMany(3);
    flushNow();
    EXPECT_EQ(batches().size(), 1u);  // a POST is not retried
    fail = false;
    trackMany(1, "signup_started");
    flushNow();
    auto sent = batches();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(names(sent[1]), std::vector<std::string>{"signup_started"});
}

TEST_F(ProductEventsClientTest, AnUnreachableBackendIsSwallowedToo) {
    server.stop();
    trackMany(2);
    flushNow();
    EXPECT_EQ(events->queuedCount(), 0u);
}

TEST_F(ProductEventsClientTest, EventsTrackedDuringARequestFormTheNextBatch) {
    trackMany(2);
    auto first = events->flush();
    EXPECT_FALSE(first.isReady());  // the request is under way
    EXPECT_EQ(events->queuedCount(), 0u);
    trackMany(1, "signup_started");
    EXPECT_EQ(events->queuedCount(), 1u);
    loop.runUntilIdle();
    EXPECT_TRUE(first.isReady());
    flushNow();
    auto sent = batches();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["events"].size(), 2u);
    EXPECT_EQ(names(sent[1]), std::vector<std::string>{"signup_started"});
}

TEST_F(ProductEventsClientTest, DisposeCancelsTheTimerAndNothingQueuedIsSent) {
    trackMany(3);
    EXPECT_EQ(loop.pendingTimers(), 1u);
    events->dispose();
    EXPECT_EQ(loop.pendingTimers(), 0u);
    trackMany(1);
    loop.advance(5s);
    flushNow();
    EXPECT_TRUE(batches().empty());
}

TEST(ProductEventsSwitchTest, OnlyTheTextOnTurnsItOn) {
    struct Case {
        json value;
        bool on;
    };
    for (const Case& c : std::vector<Case>{{"on", true},
                                           {" ON ", true},
                                           {"On\t", true},
                                           {"off", false},
                                           {"true", false},
                                           {"", false},
                                           {true, false},
                                           {1, false},
                                           {nullptr, false}}) {
        EXPECT_EQ(resolveProductEventsEnabled(RemoteFlags::fromJsonObject(json{{"product_events", c.value}})), c.on)
            << c.value.dump();
    }
    EXPECT_FALSE(resolveProductEventsEnabled(RemoteFlags()));
}
