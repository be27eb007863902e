// Runs the real program as a child process on a free loopback port.
#include <gtest/gtest.h>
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

struct Child {
    pid_t pid = -1;
    FILE* output = nullptr;  // the child's stdout and stderr

    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output != nullptr) std::fclose(output);
    }

    std::string readLine() {
        char buffer[1024];
        if (std::fgets(buffer, sizeof buffer, output) == nullptr) return "";
        return buffer;
    }

    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The environment of this process without the server's own settings.
std::vector<std::string> cleanEnvironment(const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("QUORVANE_DEVSERVER_", 0) == 0 || entry.rfind("HOME=", 0) == 0 ||
            entry.rfind("XDG_STATE_HOME=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    return env;
}

void spawn(Child& child, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> argvText = {QUORVANE_DEVSERVER_BINARY};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = env;
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    int rc = posix_spawn(&child.pid, QUORVANE_DEVSERVER_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_EQ(rc, 0);
    child.output = ::fdopen(fds[0], "r");
    ASSERT_NE(child.output, nullptr);
}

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
