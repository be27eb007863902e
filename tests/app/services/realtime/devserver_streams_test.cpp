// The client's stream transports against the local backend's own streams:
// an area outside the backend's core plays a script with delays over a gRPC
// server stream and over server-sent events, and the app reads it through
// the realtime transport and the event-stream reader.
#include <gtest/gtest.h>
#include <httplib.h>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "app/services/realtime/realtime_transport.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/event_stream_reader.h"
#include "tests/devserver/dev_server_fixture.h"
#include "tests/devserver/stream_probe_area.h"

namespace quorvane {
namespace {

namespace ds = quorvane::devserver;
using platform::TestEventLoop;

class RealtimeDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds::DevServerOptions options = ds::testing::testOptions(clock);
        options.grpcPort = 0;
        options.extraAreas = {ds::areaMaker<ds::testing::StreamProbeArea>()};
        // The probe serves its own feed stream in place of the realtime area's.
        options.withoutAreas = {"realtime"};
        options.settings["stream-probe-step-ms"] = "30";
        backend = std::make_unique<ds::DevServer>(std::move(options));
        backend->start();
        token = ds::testing::ApiClient(backend->port()).signIn().access;
        ASSERT_FALSE(token.empty());
    }
    void TearDown() override {
        loop.runUntilIdle();
        backend.reset();
    }

    // Every event of a stream read through the event-stream reader.
    std::vector<platform::ServerSentEvent> readEvents(platform::EventStreamRequest request) {
        platform::BaseOptions base;
        base.baseUrl = backend->baseUrl();
        auto opened = platform::EventStreamReader::open(platform::Vexo::create(base), std::move(request));
        EXPECT_TRUE(loop.runUntil([&] { return opened.isReady(); }));
        if (!opened.hasValue()) return {};
        auto reader = opened.get();
        EXPECT_EQ(reader->response().statusCode, 200);
        std::vector<platform::ServerSentEvent> events;
        for (;;) {
            auto next = reader->next();
            EXPECT_TRUE(loop.runUntil([&] { return next.isReady(); }));
            if (!next.hasValue() || !next.get()) break;
            events.push_back(*next.get());
        }
        EXPECT_TRUE(reader->ended());
        return events;
    }

    TestEventLoop loop;
    ds::testing::FakeClock clock;
    std::unique_ptr<ds::DevServer> backend;
    std::string token;
};

TEST_F(RealtimeDevserverTest, TheEventStreamReaderReadsTheScriptInOrder) {
    platform::EventStreamRequest request;
    request.method = "GET";
    request.path = "/stream-probe/events";
    request.query = {{"count", {"3"}}};
    request.headers.set("Authorization", "Bearer " + token);
    auto events = readEvents(request);
    ASSERT_EQ(events.size(), 4u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(events[n - 1].type, "tick");
        EXPECT_EQ(events[n - 1].lastEventId, std::to_string(n));
        EXPECT_EQ(nlohmann::json::parse(events[n - 1].data)["n"], n);
    }
    EXPECT_EQ(events[3].type, "done");

    // Resumed after the last event seen.
    request.headers.set("Last-Event-ID", "2");
    auto rest = readEvents(request);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].lastEventId, "3");
    EXPECT_EQ(rest[1].type, "done");
}

TEST_F(RealtimeDevserverTest, TheRealtimeTransportReadsTheFeedStreamToItsEnd) {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = backend->grpcRootCertificatePem();
    auto transport = GrpcRealtimeTransport::withChannel(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(backend->grpcPort()), grpc::SslCredentials(ssl)));
    std::vector<RealtimeFrame> frames;
    bool done = false;
    std::exception_ptr failure;
    auto subscription = transport->open(RealtimeOpenRequest{RealtimeRpc::feed, token, std::nullopt, false})
                            .listen([&](const RealtimeFrame& frame) { frames.push_back(frame); },
                                    [&](std::exception_ptr error) { failure = error; },
                                    [&] { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done || failure; }));
    EXPECT_FALSE(failure);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].kind, RealtimeFrameKind::snapshot);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(frames[n].kind, RealtimeFrameKind::event);
        EXPECT_EQ(frames[n].cursor, std::to_string(n));
    }

    // From a cursor: the stream says it resumed, then goes on after it.
    std::vector<RealtimeFrame> resumed;
    auto again = transport->open(RealtimeOpenRequest{RealtimeRpc::feed, token, std::string("2"), false})
                     .listen([&](const RealtimeFrame& frame) { resumed.push_back(frame); });
    ASSERT_TRUE(loop.runUntil([&] { return resumed.size() == 2; }));
    EXPECT_EQ(resumed[0].kind, RealtimeFrameKind::resumed);
    EXPECT_EQ(resumed[1].cursor, "3");
    again.cancel();
    subscription.cancel();
    auto closed = transport->close();
    loop.runUntilIdle();
}

}  // namespace
}  // namespace quorvane
