// Runs the real program as a child process on a free loopback port.
#include <gtest/gtest.h>

#include "tests/devserver/devserver_program.h"
#include "health/v1/health.grpc.pb.h"
#include "vorn/v1/user_service.grpc.pb.h"
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace devserver_program;

TEST(DevserverProgramTest, PrintsWhereItListensAndTheDemoSignInThenServesIt) {
    Child child;
    ASSERT_NO_FATAL_FAILURE(spawn(child, {"--port", "0", "--ephemeral", "--quiet"}, cleanEnvironment("/nonexistent")));
    std::string listening = child.readLine();
    std::string demo = child.readLine();
    std::smatch port;
    ASSERT_TRUE(std::regex_search(listening, port, std::regex(R"(listening on http://127\.0\.0\.1:(\d+) )")))
        << listening;
    std::smatch credentials;
    ASSERT_TRUE(std::regex_search(demo, credentials, std::regex(R"(demo sign-in: (\S+) / (\S+))"))) << demo;
    EXPECT_EQ(credentials[1], "demo@quorvane.test");
    EXPECT_EQ(credentials[2], "quorvane-demo");

    {
        httplib::Client client("127.0.0.1", std::stoi(port[1]));
        nlohmann::ordered_json body = {{"email", credentials[1]}, {"password", credentials[2]}};
        auto result = client.Post("/sso/public/auth/v2", body.dump(), "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
    }

    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(child.wait(), 0);
}

TEST(DevserverProgramTest, APasswordFromTheEnvironmentIsNotPrinted) {
    Child child;
    auto env = cleanEnvironment("/nonexistent");
    env.push_back("QUORVANE_DEVSERVER_DEMO_PASSWORD=secret-from-env");
    ASSERT_NO_FATAL_FAILURE(spawn(child, {"--port=0", "--ephemeral", "--quiet"}, env));
    child.readLine();
    std::string demo = child.readLine();
    EXPECT_NE(demo.find("demo sign-in: demo@quorvane.test"), std::string::npos) << demo;
    EXPECT_EQ(demo.find("secret-from-env"), std::string::npos) << demo;
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(child.wait(), 0);
}

// The program takes the areas' settings from its command line and serves
// the gRPC services the areas declare (their implementations linked in).
TEST(DevserverProgramTest, TheAreasSettingsAndGrpcServicesReachTheProgram) {
    const std::filesystem::path state =
        std::filesystem::temp_directory_path() / ("devserver-program-" + std::to_string(::getpid()));
    std::filesystem::remove_all(state);
    Child child;
    ASSERT_NO_FATAL_FAILURE(spawn(child,
                                  {"--port", "0", "--state-dir", state.string(), "--quiet", "--grpc-areas", "users",
                                   "--filtered-feed", "404"},
                                  cleanEnvironment("/nonexistent")));
    std::string lines;
    std::smatch rest, grpc;
    for (int i = 0; i < 4; ++i) lines += child.readLine();
    ASSERT_TRUE(std::regex_search(lines, rest, std::regex(R"(listening on http://127\.0\.0\.1:(\d+) )"))) << lines;
    ASSERT_TRUE(std::regex_search(lines, grpc, std::regex(R"(gRPC over TLS on 127\.0\.0\.1:(\d+) .*areas on gRPC: users\))")))
        << lines;

    httplib::Client client("127.0.0.1", std::stoi(rest[1]));
    nlohmann::ordered_json body = {{"email", "demo@quorvane.test"}, {"password", "quorvane-demo"}};
    auto signedIn = client.Post("/sso/public/auth/v2", body.dump(), "application/json");
    ASSERT_TRUE(signedIn);
    const httplib::Headers bearer{
        {"Authorization", "Bearer " + nlohmann::json::parse(signedIn->body).value("access_token", "")}};
    auto flags = client.Get("/app/flags", bearer);
    ASSERT_TRUE(flags);
    EXPECT_EQ(nlohmann::json::parse(flags->body)["flags"]["grpc_users"], "on");
    auto feed = client.Get("/postables/feed", bearer);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->status, 404);

    std::ifstream caFile(state / "grpc-ca.pem");
    std::stringstream ca;
    ca << caFile.rdbuf();
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = ca.str();
    auto channel = grpc::CreateChannel("127.0.0.1:" + std::string(grpc[1]), grpc::SslCredentials(ssl));
    auto health = grpc::health::v1::Health::NewStub(channel);
    for (const char* service : {"vorn.v1.UserService", "vorn.v1.ReferenceService"}) {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        grpc::health::v1::HealthCheckRequest request;
        request.set_service(service);
        grpc::health::v1::HealthCheckResponse response;
        ASSERT_TRUE(health->Check(&context, request, &response).ok()) << service;
        EXPECT_EQ(response.status(), grpc::health::v1::HealthCheckResponse::SERVING) << service;
    }
    // Served, not only declared: refused by its policy rather than unimplemented.
    grpc::ClientContext anonymous;
    anonymous.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    vorn::v1::ListConnectedAppsResponse apps;
    EXPECT_EQ(vorn::v1::UserService::NewStub(channel)
                  ->ListConnectedApps(&anonymous, vorn::v1::ListConnectedAppsRequest(), &apps)
                  .error_code(),
              grpc::StatusCode::UNAUTHENTICATED);
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(child.wait(), 0);
    std::filesystem::remove_all(state);
}

TEST(DevserverProgramTest, ABadSettingStopsWithAMessage) {
    Child child;
    ASSERT_NO_FATAL_FAILURE(spawn(child, {"--port", "http"}, cleanEnvironment("/nonexistent")));
    std::string message = child.readLine();
    EXPECT_NE(message.find("--port"), std::string::npos) << message;
    EXPECT_EQ(child.wait(), 2);
}

}  // namespace

namespace {

TEST(DevserverProgramTest, ATakenPortStopsWithAMessage) {
    // Another server listens there, with the HTTP library's default socket
    // options (which allow port sharing).
    httplib::Server other;
    int taken = other.bind_to_any_port("127.0.0.1");
    ASSERT_GT(taken, 0);
    std::thread serving([&] { other.listen_after_bind(); });
    struct StopOther {
        httplib::Server& server;
        std::thread& thread;
        ~StopOther() {
            server.stop();
            thread.join();
        }
    } stopOther{other, serving};
    Child child;
    ASSERT_NO_FATAL_FAILURE(
        spawn(child, {"--port", std::to_string(taken), "--ephemeral"}, cleanEnvironment("/nonexistent")));
    std::string message = child.readLine();
    EXPECT_NE(message.find("cannot bind"), std::string::npos) << message;
    EXPECT_EQ(child.wait(), 1);
}

}  // namespace
