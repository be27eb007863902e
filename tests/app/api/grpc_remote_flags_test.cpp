#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/grpc_remote_flags.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace platform;
using namespace quorvane;
using json = nlohmann::ordered_json;

namespace {
RemoteFlags flagsOf(const json& body) { return RestGrpcFlagSource::parseBody(ResponseData::fromJson(body)); }
}  // namespace

TEST(RemoteFlagsTest, BodyBareOrUnderFlags) {
    EXPECT_EQ(resolveGrpcMode(GrpcArea::chat, flagsOf(json{{"flags", {{"grpc_chat", "on"}}}}), ""), GrpcMode::on);
    EXPECT_EQ(resolveGrpcMode(GrpcArea::chat, flagsOf(json{{"grpc_chat", "on"}}), ""), GrpcMode::on);
    auto notObject = flagsOf(json{{"flags", "nope"}, {"grpc_jobs", "shadow"}});
    EXPECT_EQ(resolveGrpcMode(GrpcArea::jobs, notObject, ""), GrpcMode::shadow);
    EXPECT_EQ(notObject.text("flags"), "nope");
    EXPECT_TRUE(flagsOf(json::array({1, 2})).empty());
    EXPECT_TRUE(RestGrpcFlagSource::parseBody(ResponseData::fromText("{\"grpc_chat\":\"on\"}")).empty());
}

TEST(RemoteFlagsTest, ModesParseOnlyFromText) {
    struct Case {
        json value;
        GrpcMode want;
    };
    for (const Case& c : std::vector<Case>{{" SHADOW ", GrpcMode::shadow},
                                           {"On", GrpcMode::on},
                                           {"off", GrpcMode::off},
                                           {"true", GrpcMode::off},
                                           {1, GrpcMode::off},
                                           {true, GrpcMode::off},
                                           {nullptr, GrpcMode::off}})
        EXPECT_EQ(resolveGrpcMode(GrpcArea::users, RemoteFlags::fromJsonObject(json{{"grpc_users", c.value}}), ""),
                  c.want)
            << c.value.dump();
    EXPECT_FALSE(tryParseGrpcMode(std::string("maybe")));
}

TEST(RemoteFlagsTest, DefaultModeAppliesWhenTheFlagIsUnreadable) {
    auto flags = RemoteFlags::fromJsonObject(json{{"grpc_chat", "bogus"}, {"grpc_feed", "on"}});
    EXPECT_EQ(resolveGrpcMode(GrpcArea::chat, flags, "shadow"), GrpcMode::shadow);
    EXPECT_EQ(resolveGrpcMode(GrpcArea::feed, flags, "shadow"), GrpcMode::on);
    EXPECT_EQ(resolveGrpcMode(GrpcArea::posts, flags, "junk"), GrpcMode::off);
    EXPECT_EQ(resolveGrpcMode(GrpcArea::posts, RemoteFlags(), ""), GrpcMode::off);
}

TEST(RemoteFlagsTest, AreasAndTheirKeys) {
    EXPECT_EQ(allGrpcAreas().size(), 15u);
    EXPECT_EQ(flagKey(GrpcArea::chat), "grpc_chat");
    EXPECT_EQ(flagKey(GrpcArea::cbde), "grpc_cbde");
    EXPECT_EQ(flagKey(GrpcArea::assistant), "grpc_assistant");
    EXPECT_LT(GrpcMode::off, GrpcMode::shadow);
    EXPECT_LT(GrpcMode::shadow, GrpcMode::on);
}

TEST(RemoteFlagsTest, SwitchesAndTheLink) {
    auto flags = RemoteFlags::fromJsonObject(json{{"map_network", " ON "},
                                                  {"drop_inbox", true},
                                                  {"weekly_digest", "yes"},
                                                  {"perf_trace", "OFF"},
                                                  {"pms_practice_setup_url", "https://pms.example.com/setup"}});
    EXPECT_TRUE(flags.switchOn("map_network"));
    EXPECT_FALSE(flags.switchOn("drop_inbox"));
    EXPECT_FALSE(flags.switchOn("weekly_digest"));
    EXPECT_FALSE(flags.switchOn("onboarding_v2"));
    EXPECT_FALSE(flags.perfTraceEnabled());
    EXPECT_TRUE(RemoteFlags().perfTraceEnabled());
    EXPECT_TRUE(RemoteFlags::fromJsonObject(json{{"perf_trace", "on"}}).perfTraceEnabled());
    EXPECT_EQ(flags.pmsPracticeSetupUrl(), "https://pms.example.com/setup");
    for (const char* bad : {"http://pms.example.com", "javascript:alert(1)", "https://", "setup"})
        EXPECT_EQ(RemoteFlags::fromJsonObject(json{{"pms_practice_setup_url", bad}}).pmsPracticeSetupUrl(), "") << bad;
}

TEST(RemoteFlagsTest, RetryPolicyWaitsTwoFourEightThenStops) {
    EXPECT_EQ(grpcRemoteFlagsRetry(0), std::chrono::milliseconds(2000));
    EXPECT_EQ(grpcRemoteFlagsRetry(1), std::chrono::milliseconds(4000));
    EXPECT_EQ(grpcRemoteFlagsRetry(2), std::chrono::milliseconds(8000));
    EXPECT_FALSE(grpcRemoteFlagsRetry(3));
    EXPECT_FALSE(grpcRemoteFlagsRetry(10));
}

TEST(RemoteFlagsTest, FetchedThroughTheSharedClientWithTheBearer) {
    PollEtagInterceptor::instance()->clear();
    TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer server;
    server.server().Get("/app/flags", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"flags":{"grpc_chat":"on","realtime_streams":"on","7":1}})", "application/json");
    });
    server.start();
    ApiConfig config;
    config.apiBaseUrl = server.url();
    session.bearer = "tok";
    auto vi = VexoInstance::create(session.hooks(), {}, config);
    RestGrpcFlagSource source(vi->client());
    auto f = source.fetch();
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(resolveGrpcMode(GrpcArea::chat, f.get(), ""), GrpcMode::on);
    EXPECT_TRUE(f.get().switchOn("realtime_streams"));
    EXPECT_EQ(f.get().size(), 3u);
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok");
}
