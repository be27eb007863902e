#include "devserver/server/dev_settings.h"
#include "devserver/areas/flags/flags_api.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvane::devserver {
namespace {

using Env = std::map<std::string, std::string>;

ParsedSettings parse(const std::vector<std::string>& args, const Env& env = {{"HOME", "/home/me"}}) {
    return parseDevSettings(args, [env](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

TEST(DevserverSettingsTest, DefaultsServeTheDemoOnPort8787) {
    auto parsed = parse({});
    ASSERT_TRUE(parsed.settings) << parsed.error;
    const DevSettings& s = *parsed.settings;
    EXPECT_EQ(s.port, 8787);
    EXPECT_EQ(s.demoEmail, "demo@quorvane.test");
    EXPECT_EQ(s.demoPassword, "quorvane-demo");
    EXPECT_TRUE(s.demoPasswordIsDefault);
    EXPECT_EQ(s.tokenLifetime, std::chrono::seconds(300));
    EXPECT_EQ(s.signingKey, "");
    EXPECT_EQ(s.stateDir, std::filesystem::path("/home/me/.local/state/quorvane/devserver"));
    EXPECT_FALSE(s.quiet);
    EXPECT_FALSE(s.testFaults);
    EXPECT_EQ(s.effectiveGrpcPort(), 8788);
    EXPECT_TRUE(s.areaSettings.empty()) << "every area setting keeps its default";
    EXPECT_EQ(s.connectionsPerClient, std::nullopt) << "the server's default";
    auto withFaults = parse({"--test-faults"});
    ASSERT_TRUE(withFaults.settings) << withFaults.error;
    EXPECT_TRUE(withFaults.settings->testFaults);
}

TEST(DevserverSettingsTest, TheGrpcPortFollowsTheRestPortUnlessSet) {
    struct Case {
        std::vector<std::string> args;
        Env env;
        int grpcPort;
    };
    const Case cases[] = {
        {{"--port", "9000"}, {}, 9001},
        {{"--port", "0"}, {}, 0},
        {{"--port", "0", "--grpc-port", "9100"}, {}, 9100},
        {{}, {{"QUORVANE_DEVSERVER_GRPC_PORT", "9200"}}, 9200},
        {{"--grpc-port=0"}, {{"QUORVANE_DEVSERVER_GRPC_PORT", "9200"}}, 0},
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.args, c.env);
        ASSERT_TRUE(parsed.settings) << parsed.error;
        EXPECT_EQ(parsed.settings->effectiveGrpcPort(), c.grpcPort);
    }
}

TEST(DevserverSettingsTest, GrpcAreasAreNamedBackendAreas) {
    auto parsed = parse({"--grpc-areas", "users,chat"});
    ASSERT_TRUE(parsed.settings) << parsed.error;
    EXPECT_EQ(grpcAreaEntries(parsed.settings->areaSettings.at("grpc-areas")),
              (std::vector<std::string>{"users", "chat"}));
    auto fromEnv = parse({}, {{"QUORVANE_DEVSERVER_GRPC_AREAS", "users"}});
    ASSERT_TRUE(fromEnv.settings) << fromEnv.error;
    EXPECT_EQ(grpcAreaEntries(fromEnv.settings->areaSettings.at("grpc-areas")), (std::vector<std::string>{"users"}));
    auto none = parse({"--grpc-areas="}, {{"QUORVANE_DEVSERVER_GRPC_AREAS", "users"}});
    ASSERT_TRUE(none.settings) << none.error;
    EXPECT_TRUE(grpcAreaEntries(none.settings->areaSettings.at("grpc-areas")).empty());
}

TEST(DevserverSettingsTest, EnvironmentSetsAndTheCommandLineWins) {
    Env env = {{"HOME", "/home/me"},
               {"QUORVANE_DEVSERVER_PORT", "9000"},
               {"QUORVANE_DEVSERVER_DEMO_EMAIL", "env@quorvane.test"},
               {"QUORVANE_DEVSERVER_DEMO_PASSWORD", "from-env"},
               {"QUORVANE_DEVSERVER_TOKEN_LIFETIME", "60"},
               {"QUORVANE_DEVSERVER_STATE_DIR", "/var/tmp/ds"},
               {"QUORVANE_DEVSERVER_CONNECTIONS_PER_CLIENT", "12"},
               {"QUORVANE_DEVSERVER_SIGNING_KEY", std::string(32, 'k')}};
    auto fromEnv = parse({}, env);
    ASSERT_TRUE(fromEnv.settings) << fromEnv.error;
    EXPECT_EQ(fromEnv.settings->port, 9000);
    EXPECT_EQ(fromEnv.settings->demoEmail, "env@quorvane.test");
    EXPECT_EQ(fromEnv.settings->demoPassword, "from-env");
    EXPECT_FALSE(fromEnv.settings->demoPasswordIsDefault);
    EXPECT_EQ(fromEnv.settings->tokenLifetime, std::chrono::seconds(60));
    EXPECT_EQ(fromEnv.settings->stateDir, std::filesystem::path("/var/tmp/ds"));
    EXPECT_EQ(fromEnv.settings->signingKey, std::string(32, 'k'));
    EXPECT_EQ(fromEnv.settings->connectionsPerClient, 12u);

    auto both = parse({"--port", "0", "--demo-email=cli@quorvane.test", "--token-lifetime", "30", "--ephemeral",
                       "--quiet", "--connections-per-client", "40"},
                      env);
    ASSERT_TRUE(both.settings) << both.error;
    EXPECT_EQ(both.settings->port, 0);
    EXPECT_EQ(both.settings->demoEmail, "cli@quorvane.test");
    EXPECT_EQ(both.settings->tokenLifetime, std::chrono::seconds(30));
    EXPECT_EQ(both.settings->stateDir, std::nullopt);
    EXPECT_TRUE(both.settings->quiet);
    EXPECT_EQ(both.settings->connectionsPerClient, 40u);
}

TEST(DevserverSettingsTest, TheXdgStateHomeComesFirst) {
    auto parsed = parse({}, {{"HOME", "/home/me"}, {"XDG_STATE_HOME", "/x/state"}});
    ASSERT_TRUE(parsed.settings);
    EXPECT_EQ(parsed.settings->stateDir, std::filesystem::path("/x/state/quorvane/devserver"));
    auto homeless = parse({}, {});
    ASSERT_TRUE(homeless.settings);
    EXPECT_EQ(homeless.settings->stateDir, std::nullopt);
}

TEST(DevserverSettingsTest, BadSettingsAreExplained) {
    struct Case {
        std::vector<std::string> args;
        Env env;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--port", "http"}, {}, "--port"},
        {{"--port", "70000"}, {}, "--port"},
        {{"--port"}, {}, "--port needs a value"},
        {{"--token-lifetime", "0"}, {}, "--token-lifetime"},
        {{"--token-lifetime", "5m"}, {}, "--token-lifetime"},
        {{"--token-lifetime", "86401"}, {}, "--token-lifetime"},
        {{"--demo-email", "nobody"}, {}, "--demo-email"},
        {{"--demo-password="}, {}, "--demo-password"},
        {{"--signing-key", std::string(40, 'k')}, {}, "unknown option --signing-key"},
        {{"--colour", "red"}, {}, "unknown option --colour"},
        {{"serve"}, {}, "unexpected argument serve"},
        {{"--grpc-port", "-2"}, {}, "--grpc-port"},
        {{"--connections-per-client", "0"}, {}, "--connections-per-client"},
        {{"--connections-per-client", "many"}, {}, "--connections-per-client"},
        {{"--grpc-areas", "users,friends"}, {}, "no backend area is called friends"},
        {{}, {{"QUORVANE_DEVSERVER_PORT", "-1"}}, "QUORVANE_DEVSERVER_PORT"},
        {{}, {{"QUORVANE_DEVSERVER_SIGNING_KEY", "short"}}, "QUORVANE_DEVSERVER_SIGNING_KEY"},
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.args, c.env);
        EXPECT_FALSE(parsed.settings) << c.mentions;
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << parsed.error;
    }
}

TEST(DevserverSettingsTest, HelpIsAskedFor) {
    auto parsed = parse({"--help"});
    ASSERT_TRUE(parsed.settings);
    EXPECT_TRUE(parsed.settings->showHelp);
    EXPECT_NE(devSettingsUsage().find("--port"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::devserver
