// Runs the real program as a child process on a free loopback port.
#include <gtest/gtest.h>

#include "tests/devserver/devserver_program.h"
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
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
