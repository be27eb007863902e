// Streams an area adds from outside the core, over the real listeners: REST
// server-sent events and a gRPC server stream, written from the area's own
// thread, cancelled when the client goes, held back by a client that does
// not read, ended when the server stops; and the area's setting and header.
#include "tests/devserver/dev_server_fixture.h"
#include "tests/devserver/stream_probe_area.h"

#include "devserver/server/dev_settings.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace quorvane::devserver::testing {
namespace {

namespace v1 = ::vorn::v1;

// Polls the server until `done` holds (its threads move on their own).
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct SseSeen {
    std::string event;
    std::string id;
    Json data;
};

// Splits a whole event-stream body into its events.
std::vector<SseSeen> eventsOf(const std::string& body) {
    std::vector<SseSeen> out;
    SseSeen current;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) break;
        const std::string line = body.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            out.push_back(current);
            current = SseSeen();
        } else if (line.rfind("event: ", 0) == 0) {
            current.event = line.substr(7);
        } else if (line.rfind("id: ", 0) == 0) {
            current.id = line.substr(4);
        } else if (line.rfind("data: ", 0) == 0) {
            current.data = Json::parse(line.substr(6), nullptr, false);
        }
    }
    return out;
}

class DevserverStreamsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.grpcPort = 0;
        options.extraAreas = {areaMaker<StreamProbeArea>()};
        // The probe serves its own feed stream in place of the realtime area's.
        options.withoutAreas = {"realtime"};
        options.settings["stream-probe-step-ms"] = "20";
        startServer(std::move(options));
        token_ = api().signIn().access;
    }

    Json stats() { return api().get("/stream-probe/stats").body; }

    std::unique_ptr<v1::FeedStreamService::Stub> feed() {
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = server_->grpcRootCertificatePem();
        channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->grpcPort()), grpc::SslCredentials(ssl));
        return v1::FeedStreamService::NewStub(channel_);
    }

    std::unique_ptr<grpc::ClientContext> call(bool signedIn = true) {
        auto context = std::make_unique<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        if (signedIn) context->AddMetadata("authorization", "Bearer " + token_);
        return context;
    }

    // How a call of `request` ends that is refused before its first frame;
    // OK when a frame came.
    grpc::StatusCode refusalOf(v1::FeedStreamService::Stub& stub, const v1::StreamFeedEventsRequest& request,
                               bool signedIn = true) {
        auto context = call(signedIn);
        auto reader = stub.StreamFeedEvents(context.get(), request);
        v1::StreamFeedEventsResponse frame;
        if (reader->Read(&frame)) {
            context->TryCancel();
            reader->Finish();
            return grpc::StatusCode::OK;
        }
        return reader->Finish().error_code();
    }

    // A GET that nobody reads: the raw socket, once the request is sent.
    int unreadRequest(const std::string& path) { return unreadRequest(path, token_); }
    int unreadRequest(const std::string& path, const std::string& token) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // A small receive window, so the kernel takes little of what the server sends.
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                                    "\r\nAccept: text/event-stream\r\n\r\n";
        EXPECT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        return fd;
    }

    std::string token_;
    std::shared_ptr<grpc::Channel> channel_;
};

TEST_F(DevserverStreamsTest, TheAreaOutsideTheCoreServesItsStreamsServiceAndSetting) {
    bool rest = false, grpc = false;
    for (const auto& entry : server_->served()) {
        if (entry.area != "stream_probe") continue;
        rest = rest || (entry.method == "GET" && entry.path == "/stream-probe/events" && entry.access == "member");
        grpc = grpc || (entry.method == "gRPC" && entry.path == "/vorn.v1.FeedStreamService/StreamFeedEvents" &&
                        entry.access == "member");
    }
    EXPECT_TRUE(rest);
    EXPECT_TRUE(grpc);

    // The program's settings take the area's flag and variable, and its check.
    const std::vector<AreaMaker> areas = {areaMaker<StreamProbeArea>()};
    auto fromFlag = parseDevSettings({"--stream-probe-step-ms", "7"}, {}, areas);
    ASSERT_TRUE(fromFlag.settings) << fromFlag.error;
    EXPECT_EQ(fromFlag.settings->areaSettings.at("stream-probe-step-ms"), "7");
    auto fromEnv = parseDevSettings({}, [](const std::string& name) -> std::optional<std::string> {
        if (name == "QUORVANE_DEVSERVER_STREAM_PROBE_STEP_MS") return "9";
        return std::nullopt;
    }, areas);
    ASSERT_TRUE(fromEnv.settings) << fromEnv.error;
    EXPECT_EQ(fromEnv.settings->areaSettings.at("stream-probe-step-ms"), "9");
    auto refused = parseDevSettings({"--stream-probe-step-ms=soon"}, {}, areas);
    EXPECT_FALSE(refused.settings);
    EXPECT_EQ(refused.error, "--stream-probe-step-ms: the step is 0 to 1000 milliseconds");
    EXPECT_NE(devSettingsUsage(areas).find("--stream-probe-step-ms MS"), std::string::npos);
    EXPECT_NE(devSettingsUsage(areas).find("QUORVANE_DEVSERVER_STREAM_PROBE_STEP_MS"), std::string::npos);
    EXPECT_EQ(parseDevSettings({"--stream-probe-step-ms", "7"}, {}).error, "unknown option --stream-probe-step-ms")
        << "the built-in areas do not take it";

    // A server given a value the area refuses, or a setting nobody takes, does not start.
    for (const auto& [flag, value] :
         {std::pair<std::string, std::string>{"stream-probe-step-ms", "-1"}, {"no-such-setting", "1"}}) {
        DevServerOptions options = testOptions(clock());
        options.extraAreas = {areaMaker<StreamProbeArea>()};
        // The probe serves its own feed stream in place of the realtime area's.
        options.withoutAreas = {"realtime"};
        options.settings[flag] = value;
        EXPECT_THROW(DevServer{std::move(options)}, std::invalid_argument) << flag;
    }
}

TEST_F(DevserverStreamsTest, ServerSentEventsComeInOrderAndResumeAfterTheLastEventId) {
    httplib::Client client("127.0.0.1", server_->port());
    httplib::Headers headers{{"Authorization", "Bearer " + token_}};
    auto whole = client.Get("/stream-probe/events?count=3", headers);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "text/event-stream");
    EXPECT_EQ(whole->get_header_value("Cache-Control"), "no-store");
    auto events = eventsOf(whole->body);
    ASSERT_EQ(events.size(), 4u) << whole->body;
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(events[n - 1].event, "tick");
        EXPECT_EQ(events[n - 1].id, std::to_string(n));
        EXPECT_EQ(events[n - 1].data["n"], n);
        EXPECT_EQ(events[n - 1].data["member"], "Dana") << "read from the store by the area's own thread";
    }
    EXPECT_EQ(events[3].event, "done");

    // The declared header reaches the route.
    headers.emplace("Last-Event-ID", "2");
    auto resumed = client.Get("/stream-probe/events?count=3", headers);
    ASSERT_TRUE(resumed);
    auto rest = eventsOf(resumed->body);
    ASSERT_EQ(rest.size(), 2u) << resumed->body;
    EXPECT_EQ(rest[0].id, "3");
    EXPECT_EQ(rest[1].event, "done");

    Answer refused = api().get("/stream-probe/events");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body["error"], "invalid_token");
    EXPECT_TRUE(eventually([&] { return stats()["closed"] == stats()["opened"]; }));
    EXPECT_EQ(stats()["opened"], 2) << "a refused request opens no stream";
}

TEST_F(DevserverStreamsTest, AClientThatGoesEndsItsStreamAndItsWriter) {
    httplib::Client client("127.0.0.1", server_->port());
    int received = 0;
    auto result = client.Get("/stream-probe/events?endless=1", {{"Authorization", "Bearer " + token_}},
                             [&](const char*, std::size_t) { return ++received < 3; });
    EXPECT_FALSE(result) << "the client stopped reading";
    EXPECT_TRUE(eventually([&] { return stats()["opened"] == 1 && stats()["closed"] == 1; })) << stats().dump();
    const int written = stats()["written"].get<int>();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(stats()["written"], written) << "the writer stopped with its stream";
}

TEST_F(DevserverStreamsTest, AStreamWithNothingToSendNoticesItsClientLeaving) {
    // A second between events: the client leaves long before the next write.
    auto slow = testOptions(clock());
    slow.extraAreas = {areaMaker<StreamProbeArea>()};
    // The probe serves its own feed stream in place of the realtime area's.
    slow.withoutAreas = {"realtime"};
    slow.settings["stream-probe-step-ms"] = "1000";
    startServer(std::move(slow));
    token_ = api().signIn().access;
    const int fd = unreadRequest("/stream-probe/events?endless=1");
    ASSERT_TRUE(eventually([&] { return stats()["written"] == 1; }));
    ::close(fd);
    EXPECT_TRUE(eventually([&] { return stats()["closed"] == 1; }, std::chrono::milliseconds(700))) << stats().dump();
}

TEST_F(DevserverStreamsTest, AClientThatDoesNotReadHoldsItsWriterBack) {
    // Unpaced, 64 KB events, endless: only the client's reading could stop them.
    auto step = testOptions(clock());
    step.extraAreas = {areaMaker<StreamProbeArea>()};
    // The probe serves its own feed stream in place of the realtime area's.
    step.withoutAreas = {"realtime"};
    step.settings["stream-probe-step-ms"] = "0";
    startServer(std::move(step));
    token_ = api().signIn().access;
    const int fd = unreadRequest("/stream-probe/events?endless=1&pad=65536");
    int last = -1;
    // Settled: nothing more is accepted while the client reads nothing.
    ASSERT_TRUE(eventually([&] {
        const int now = stats()["written"].get<int>();
        const bool settled = now > 0 && now == last;
        last = now;
        if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return settled;
    }));
    // What the socket buffers hold and four queued; unbounded it would be thousands.
    EXPECT_LT(last, 200) << "events accepted for a client that reads nothing";
    EXPECT_EQ(stats()["closed"], 0);
    ::close(fd);
    EXPECT_TRUE(eventually([&] { return stats()["closed"] == 1; })) << stats().dump();
}

TEST_F(DevserverStreamsTest, AGrpcClientThatDoesNotReadHoldsItsWriterBack) {
    auto step = testOptions(clock());
    step.grpcPort = 0;
    step.extraAreas = {areaMaker<StreamProbeArea>()};
    // The probe serves its own feed stream in place of the realtime area's.
    step.withoutAreas = {"realtime"};
    step.settings["stream-probe-step-ms"] = "0";
    startServer(std::move(step));
    token_ = api().signIn().access;
    auto stub = feed();
    v1::StreamFeedEventsRequest request;
    request.add_space_ids("endless");
    request.add_space_ids("pad");
    auto context = call();
    auto reader = stub->StreamFeedEvents(context.get(), request);
    int last = -1;
    ASSERT_TRUE(eventually([&] {
        const int now = stats()["written"].get<int>();
        const bool settled = now > 0 && now == last;
        last = now;
        if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return settled;
    }));
    // The transport's flow-control windows and the queue; unbounded it would be thousands.
    EXPECT_LT(last, 400) << "postings accepted for a client that reads nothing";
    context->TryCancel();
    EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
    EXPECT_TRUE(eventually([&] { return stats()["closed"] == 1; })) << stats().dump();
}

TEST_F(DevserverStreamsTest, TheGrpcStreamPlaysItsScriptAndResumesFromTheCursor) {
    auto stub = feed();
    v1::StreamFeedEventsRequest request;
    auto context = call();
    auto reader = stub->StreamFeedEvents(context.get(), request);
    std::vector<v1::StreamFeedEventsResponse> frames;
    for (v1::StreamFeedEventsResponse frame; reader->Read(&frame);) frames.push_back(frame);
    EXPECT_TRUE(reader->Finish().ok());
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_TRUE(frames[0].has_snapshot());
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(frames[n].cursor(), std::to_string(n));
        EXPECT_EQ(frames[n].postable_created().postable_id(), "probe-" + std::to_string(n));
        EXPECT_EQ(frames[n].postable_created().owner_id(), "Dana");
    }

    request.set_cursor("3");
    auto again = call();
    auto resumed = stub->StreamFeedEvents(again.get(), request);
    v1::StreamFeedEventsResponse first;
    ASSERT_TRUE(resumed->Read(&first));
    EXPECT_TRUE(first.has_resumed());
    v1::StreamFeedEventsResponse next;
    ASSERT_TRUE(resumed->Read(&next));
    EXPECT_EQ(next.cursor(), "4");
    again->TryCancel();
    EXPECT_EQ(resumed->Finish().error_code(), grpc::StatusCode::CANCELLED);

    EXPECT_EQ(refusalOf(*stub, v1::StreamFeedEventsRequest(), false), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_TRUE(eventually([&] { return stats()["opened"] == 2 && stats()["closed"] == 2; })) << stats().dump();
}

// A kind of stream that keeps slots of its own is held to its own limits,
// and leaves the server's own kind its room.
TEST_F(DevserverStreamsTest, AKindOfStreamWithSlotsOfItsOwnKeepsItsOwnLimits) {
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    std::vector<int> sockets{unreadRequest("/stream-probe/events?endless=1&own=1")};
    ASSERT_TRUE(eventually([&] { return stats()["opened"] == 1; })) << stats().dump();
    EXPECT_EQ(api().get("/stream-probe/events?own=1", token_).status, 429);
    httplib::Client client("127.0.0.1", server_->port());
    auto plain = client.Get("/stream-probe/events?count=1", {{"Authorization", "Bearer " + token_}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200) << "the server's own kind still has room for the member";
    auto stub = feed();
    v1::StreamFeedEventsRequest ownKind;
    ownKind.add_space_ids("own");
    EXPECT_EQ(refusalOf(*stub, ownKind), grpc::StatusCode::RESOURCE_EXHAUSTED) << "over gRPC as well";
    v1::StreamFeedEventsResponse frame;
    auto plainCall = call();
    auto served = stub->StreamFeedEvents(plainCall.get(), v1::StreamFeedEventsRequest());
    while (served->Read(&frame)) {
    }
    EXPECT_TRUE(served->Finish().ok());

    sockets.push_back(unreadRequest("/stream-probe/events?endless=1&own=1", marcus));
    ASSERT_TRUE(eventually([&] { return stats()["opened"] == 5; })) << stats().dump();
    EXPECT_EQ(api().get("/stream-probe/events?own=1", grace).status, 503) << "the kind's total is two";
    for (int fd : sockets) ::close(fd);
    EXPECT_TRUE(eventually([&] { return stats()["closed"] == stats()["opened"]; })) << stats().dump();
}

// A member past their share of gRPC streams is refused before the area
// opens anything, while another member's stream opens as usual.
TEST_F(DevserverStreamsTest, GrpcStreamsPastAMembersShareAreRefused) {
    auto stub = feed();
    v1::StreamFeedEventsRequest endless;
    endless.add_space_ids("endless");
    std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
    std::vector<std::unique_ptr<grpc::ClientReader<v1::StreamFeedEventsResponse>>> readers;
    for (int i = 0; i < 4; ++i) {
        contexts.push_back(call());
        readers.push_back(stub->StreamFeedEvents(contexts.back().get(), endless));
        v1::StreamFeedEventsResponse first;
        ASSERT_TRUE(readers.back()->Read(&first)) << "stream " << i;
    }
    EXPECT_EQ(refusalOf(*stub, endless), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_EQ(stats()["opened"], 4) << "the refused stream opened nothing";

    token_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    auto other = call();
    auto reader = stub->StreamFeedEvents(other.get(), v1::StreamFeedEventsRequest());
    int frames = 0;
    for (v1::StreamFeedEventsResponse frame; reader->Read(&frame);) ++frames;
    EXPECT_TRUE(reader->Finish().ok());
    EXPECT_EQ(frames, 4);
    for (std::size_t i = 0; i < readers.size(); ++i) {
        contexts[i]->TryCancel();
        readers[i]->Finish();
    }
    EXPECT_TRUE(eventually([&] { return stats()["closed"] == 5; })) << stats().dump();
}

TEST_F(DevserverStreamsTest, StoppingTheServerEndsOpenStreamsAtOnce) {
    auto stub = feed();
    v1::StreamFeedEventsRequest request;
    request.add_space_ids("endless");
    auto context = call();
    auto reader = stub->StreamFeedEvents(context.get(), request);
    v1::StreamFeedEventsResponse frame;
    ASSERT_TRUE(reader->Read(&frame));
    std::thread rest([port = server_->port(), token = token_] {
        httplib::Client client("127.0.0.1", port);
        client.Get("/stream-probe/events?endless=1", {{"Authorization", "Bearer " + token}});
    });
    ASSERT_TRUE(eventually([&] { return stats()["opened"] == 2; }));

    const auto before = std::chrono::steady_clock::now();
    server_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    while (reader->Read(&frame)) {
    }
    EXPECT_NE(reader->Finish().error_code(), grpc::StatusCode::DEADLINE_EXCEEDED) << "the stream ended with the server";
    rest.join();
}

TEST_F(DevserverStreamsTest, EventStreamsBeyondTheLimitAreRefused) {
    // Four members with four streams each fill every slot.
    std::vector<int> sockets;
    std::vector<std::string> tokens{token_};
    for (const char* name : {"marcus-chen", "grace-liu", "sam-okafor", "priya-natarajan"})
        tokens.push_back(api().signIn(memberEmail(name), kTestPassword).access);
    for (std::size_t member = 0; member < 4; ++member) {
        for (int i = 0; i < 4; ++i) sockets.push_back(unreadRequest("/stream-probe/events?endless=1", tokens[member]));
    }
    ASSERT_TRUE(eventually([&] { return stats()["opened"] == 16; })) << stats().dump();
    Answer mine = api().get("/stream-probe/events", token_);
    EXPECT_EQ(mine.status, 429) << "a member who holds their share is refused first";
    EXPECT_EQ(mine.body["error"], "too_many_streams");
    Answer over = api().get("/stream-probe/events", tokens[4]);
    EXPECT_EQ(over.status, 503);
    EXPECT_EQ(over.body["error"], "too_many_streams");
    EXPECT_EQ(api().get("/users/profile/" + demoId(), token_).status, 200) << "requests still have threads";
    for (int fd : sockets) ::close(fd);
    EXPECT_TRUE(eventually([&] { return stats()["closed"] == 18; })) << stats().dump();
    httplib::Client client("127.0.0.1", server_->port());
    EXPECT_TRUE(eventually([&] {
        auto again = client.Get("/stream-probe/events?count=1", {{"Authorization", "Bearer " + token_}});
        return again && again->status == 200;
    })) << "a stream that ends gives its place back";
}

}  // namespace
}  // namespace quorvane::devserver::testing
