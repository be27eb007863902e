// Load a hostile client puts on the devserver program, through its real
// listeners: connections that send half a request head and wait, more
// connections from one address than it may hold, and one member opening
// stream after stream over REST and gRPC while another member asks the
// assistant.
#include <gtest/gtest.h>

#include "tests/devserver/devserver_program.h"
#include "vorn/v1/assistant_service.grpc.pb.h"
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
namespace v1 = ::vorn::v1;

constexpr const char* kDemoPassword = "quorvane-demo";
constexpr const char* kMemberA = "demo@quorvane.test";
constexpr const char* kMemberB = "marcus.chen@quorvane.test";

// A loopback connection the test writes raw bytes to and reads raw bytes from.
class LoadPeer {
public:
    explicit LoadPeer(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoadPeer() { ::close(fd_); }
    LoadPeer(const LoadPeer&) = delete;
    LoadPeer& operator=(const LoadPeer&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What has arrived once it holds `marker`, the peer closed, or `limit` passed.
    std::string readUntil(const std::string& marker, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (received_.find(marker) == std::string::npos && !closed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd fd{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        return received_;
    }
    // Whether the peer closes within `limit`.
    bool closesWithin(std::chrono::milliseconds limit) {
        readUntil(std::string(1, '\0') + "never sent", limit);
        return closed_;
    }

private:
    int fd_;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

int statusOf(const std::string& answer) {
    std::smatch status;
    return std::regex_search(answer, status, std::regex(R"(^HTTP/1\.1 (\d{3}) )")) ? std::stoi(status[1]) : 0;
}

std::string streamRequest(const std::string& token, const std::string& turn) {
    const std::string body = Json{{"messages", Json::array({{{"role", "user"}, {"content", turn}}})}}.dump();
    return "POST /ai/chat/messages/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\nAccept: text/event-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class DevserverHostileLoadTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (child_.pid > 0) {
            ::kill(child_.pid, SIGTERM);
            EXPECT_EQ(child_.wait(), 0);
        }
        if (!state_.empty()) std::filesystem::remove_all(state_);
    }

    // The program on free ports with `args` besides, its keys in a
    // directory of this test's (the gRPC authority is read from there).
    void start(std::vector<std::string> args) {
        state_ = std::filesystem::temp_directory_path() / ("devserver-hostile-load-" + std::to_string(::getpid()));
        std::filesystem::remove_all(state_);
        std::vector<std::string> all = {"--port", "0", "--state-dir", state_.string(), "--quiet"};
        all.insert(all.end(), args.begin(), args.end());
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(child_, all, devserver_program::cleanEnvironment("/nonexistent")));
        std::string lines;
        std::smatch rest, grpc;
        for (int i = 0; i < 4; ++i) lines += child_.readLine();
        ASSERT_TRUE(std::regex_search(lines, rest, std::regex(R"(listening on http://127\.0\.0\.1:(\d+) )"))) << lines;
        ASSERT_TRUE(std::regex_search(lines, grpc, std::regex(R"(gRPC over TLS on 127\.0\.0\.1:(\d+) )"))) << lines;
        port_ = std::stoi(rest[1]);
        grpcPort_ = std::stoi(grpc[1]);
    }

    std::string signIn(const std::string& email) {
        httplib::Client client("127.0.0.1", port_);
        auto answer = client.Post("/sso/public/auth/v2", Json{{"email", email}, {"password", kDemoPassword}}.dump(),
                                  "application/json");
        EXPECT_TRUE(answer && answer->status == 200) << email;
        return answer ? Json::parse(answer->body, nullptr, false).value("access_token", "") : "";
    }

    std::unique_ptr<v1::AssistantService::Stub> assistant() {
        std::ifstream caFile(state_ / "grpc-ca.pem");
        std::stringstream ca;
        ca << caFile.rdbuf();
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = ca.str();
        return v1::AssistantService::NewStub(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(grpcPort_), grpc::SslCredentials(ssl)));
    }

    devserver_program::Child child_;
    std::filesystem::path state_;
    int port_ = 0;
    int grpcPort_ = 0;
};

TEST_F(DevserverHostileLoadTest, HalfOpenConnectionsLeaveEveryOtherRequestItsAnswer) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    const std::string token = signIn(kMemberA);
    std::vector<std::unique_ptr<LoadPeer>> halfOpen;
    for (int i = 0; i < 60; ++i) {
        halfOpen.push_back(std::make_unique<LoadPeer>(port_));
        ASSERT_TRUE(halfOpen.back()->connected());
        ASSERT_TRUE(halfOpen.back()->send("GET /app/flags HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }

    // A connection of its own for each, as a crowd of clients would open.
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(15, 0);
    const httplib::Headers bearer{{"Authorization", "Bearer " + token}};
    for (int i = 0; i < 100; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        auto answer = client.Get("/app/flags", bearer);
        const auto took = std::chrono::steady_clock::now() - asked;
        ASSERT_TRUE(answer) << "request " << i;
        EXPECT_EQ(answer->status, 200) << "request " << i;
        EXPECT_LT(took, 100ms) << "request " << i << " waited behind the half-open connections";
    }

    // Each half-open connection still waits for the rest of its head.
    for (auto& peer : halfOpen) {
        ASSERT_TRUE(peer->send("Authorization: Bearer " + token + "\r\nConnection: close\r\n\r\n"));
        EXPECT_EQ(statusOf(peer->readUntil("\r\n\r\n", 5s)), 200);
    }
}

TEST_F(DevserverHostileLoadTest, ConnectionsPastAClientsLimitAreRefusedAndTheOthersServed) {
    ASSERT_NO_FATAL_FAILURE(start({"--connections-per-client", "8"}));
    std::vector<std::unique_ptr<LoadPeer>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<LoadPeer>(port_));
        ASSERT_TRUE(held.back()->connected());
        ASSERT_TRUE(held.back()->send("GET /app/flags HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }

    LoadPeer over(port_);
    ASSERT_TRUE(over.connected());
    ASSERT_TRUE(over.send("GET /app/flags HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const std::string refusal = over.readUntil("}", 5s);
    EXPECT_EQ(statusOf(refusal), 429) << refusal;
    EXPECT_NE(refusal.find("\"too_many_connections\""), std::string::npos) << refusal;
    EXPECT_TRUE(over.closesWithin(5s)) << "the refused connection is closed";

    // A connection that goes gives its place back.
    held.erase(held.begin());
    EXPECT_TRUE(eventually([&] {
        LoadPeer again(port_);
        return again.send("GET /app/flags HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") &&
               statusOf(again.readUntil("\r\n\r\n", 2s)) == 401;
    }));
    for (auto& peer : held) {
        ASSERT_TRUE(peer->send("Connection: close\r\n\r\n"));
        EXPECT_EQ(statusOf(peer->readUntil("\r\n\r\n", 5s)), 401) << "a held connection is served";
    }
}

TEST_F(DevserverHostileLoadTest, OneMembersEventStreamsLeaveAnotherMembersAnswerItsSlot) {
    // Answers slow enough that the first member's streams are all still open.
    ASSERT_NO_FATAL_FAILURE(start({"--assistant-pause", "60"}));
    const std::string a = signIn(kMemberA);
    const std::string b = signIn(kMemberB);
    std::vector<std::unique_ptr<LoadPeer>> streams;
    for (int i = 0; i < 50; ++i) {
        streams.push_back(std::make_unique<LoadPeer>(port_));
        ASSERT_TRUE(streams.back()->connected());
        ASSERT_TRUE(streams.back()->send(streamRequest(a, "root canal")));
    }
    int open = 0, refused = 0;
    for (auto& stream : streams) {
        const std::string head = stream->readUntil("\r\n\r\n", 10s);
        const int status = statusOf(head);
        if (status == 200) {
            ++open;
            continue;
        }
        const std::string answer = stream->readUntil("}", 5s);
        EXPECT_EQ(status, 429) << answer;
        EXPECT_NE(answer.find("\"too_many_streams\""), std::string::npos) << answer;
        ++refused;
    }
    EXPECT_EQ(open, 4);
    EXPECT_EQ(refused, 46);

    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(20, 0);
    const std::string body = Json{{"messages", Json::array({{{"role", "user"}, {"content", "hello"}}})}}.dump();
    auto answer = client.Post("/ai/chat/messages/stream", {{"Authorization", "Bearer " + b}}, body, "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/event-stream");
    EXPECT_NE(answer->body.find("\"type\":\"done\""), std::string::npos) << answer->body;

    // The first member's streams that end give their slots back.
    streams.clear();
    EXPECT_TRUE(eventually([&] {
        auto again = client.Post("/ai/chat/messages/stream", {{"Authorization", "Bearer " + a}}, body, "application/json");
        return again && again->status == 200;
    }));
}

TEST_F(DevserverHostileLoadTest, OneMembersGrpcStreamsLeaveAnotherMembersAnswerItsSlot) {
    ASSERT_NO_FATAL_FAILURE(start({"--assistant-pause", "60"}));
    const std::string a = signIn(kMemberA);
    const std::string b = signIn(kMemberB);
    auto stub = assistant();
    struct Call {
        grpc::ClientContext context;
        std::unique_ptr<grpc::ClientReader<v1::StreamChatResponse>> reader;
    };
    auto ask = [&](const std::string& token, const std::string& turn) {
        auto call = std::make_unique<Call>();
        call->context.AddMetadata("authorization", "Bearer " + token);
        call->context.set_deadline(std::chrono::system_clock::now() + 30s);
        v1::StreamChatRequest request;
        auto* message = request.add_messages();
        message->set_role("user");
        message->set_content(turn);
        call->reader = stub->StreamChat(&call->context, request);
        return call;
    };

    std::vector<std::unique_ptr<Call>> open;
    int refused = 0;
    for (int i = 0; i < 50; ++i) {
        auto call = ask(a, "root canal");
        v1::StreamChatResponse first;
        if (call->reader->Read(&first)) {
            open.push_back(std::move(call));
            continue;
        }
        const grpc::Status status = call->reader->Finish();
        EXPECT_EQ(status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << status.error_message();
        ++refused;
    }
    EXPECT_EQ(open.size(), 4u);
    EXPECT_EQ(refused, 46);

    auto other = ask(b, "hello");
    v1::StreamChatResponse event;
    bool done = false;
    while (other->reader->Read(&event)) done = done || event.event().has_done();
    const grpc::Status status = other->reader->Finish();
    EXPECT_TRUE(status.ok()) << status.error_code() << " " << status.error_message();
    EXPECT_TRUE(done) << "the other member's answer streams to its end";

    for (auto& call : open) {
        call->context.TryCancel();
        while (call->reader->Read(&event)) {
        }
        call->reader->Finish();
    }
}

}  // namespace
