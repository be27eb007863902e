#include "app/providers/credentials/vault_providers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/api/grpc_remote_flags.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/home/home_cards.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(CeFrontDoorTest, OnlyTheTextOn) {
    struct Case {
        Json flags;
        bool allowed;
    };
    const Case cases[] = {
        {Json{{"ce_front_door", "on"}}, true},     {Json{{"ce_front_door", "  ON "}}, true},
        {Json{{"ce_front_door", "off"}}, false},   {Json{{"ce_front_door", true}}, false},
        {Json{{"ce_front_door", "yes"}}, false},   {Json::object(), false},
        {Json{{"ce_front_door", nullptr}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ceFrontDoorAllowed(RemoteFlags::fromJsonObject(c.flags)), c.allowed) << c.flags;
}

class VaultProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto answer = [](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/api/ce-entries")
                return res.set_content(R"({"entries": [{"id": "e1"}], "summary": {"year": 2026}})", "application/json");
            if (req.path == "/api/credentials") return res.set_content(R"({"credentials": [{"id": "c1"}]})", "application/json");
            res.set_content("{}", "application/json");
        };
        server.server().Get(".*", answer);
        server.start();
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "tok";
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUserIdProvider.overrideWith(
            [this](platform::Ref) -> std::optional<std::string> { return member; }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    template <class P>
    platform::ProviderSubscription watch(const P& provider) {
        return platform::listen(*container, provider, [](const auto*, const auto&) {});
    }
    void settle() {
        for (int i = 0; i < 20; ++i) loop.runUntilIdle();
    }
    std::size_t count(const std::string& path) { return server.count(path); }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    ApiConfig config;
    std::optional<std::string> member = std::string("m1");
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(VaultProvidersTest, TwoWatchersOfOneYearMakeOneRequest) {
    auto first = watch(ceLedgerProvider(2026));
    auto second = watch(ceLedgerProvider(2026));
    settle();
    EXPECT_EQ(count("/api/ce-entries"), 1u);
    const auto ledger = platform::read(*container, ceLedgerProvider(2026));
    ASSERT_TRUE(ledger.valueOrNull());
    EXPECT_EQ(ledger.valueOrNull()->summary.year, 2026);
    EXPECT_EQ(server.last().params.find("year")->second, "2026");
    first.close();
    second.close();
    settle();
    // Dropped once nobody watches; a new watch loads afresh.
    auto again = watch(ceLedgerProvider(2026));
    settle();
    EXPECT_EQ(count("/api/ce-entries"), 2u);
    again.close();
}

TEST_F(VaultProvidersTest, InvalidateVaultReloadsOnlyWhatIsWatched) {
    auto credentials = watch(vaultCredentialsProvider);
    auto year = watch(ceLedgerProvider(2025));
    auto all = watch(ceAllEntriesProvider);
    settle();
    ASSERT_EQ(count("/api/credentials"), 1u);
    ASSERT_EQ(count("/api/ce-entries"), 2u);
    EXPECT_EQ(count("/api/credentials/readiness"), 0u);

    invalidateVault(*container);
    settle();
    EXPECT_EQ(count("/api/credentials"), 2u);
    EXPECT_EQ(count("/api/ce-entries"), 4u);
    EXPECT_EQ(count("/api/credentials/readiness"), 0u) << "nobody watches the readiness";
    EXPECT_EQ(count("/api/me/this-week"), 0u) << "nobody watches the home card";
    const auto entries = platform::read(*container, ceAllEntriesProvider);
    ASSERT_TRUE(entries.valueOrNull());
    EXPECT_EQ(entries.valueOrNull()->size(), 1u);
    credentials.close();
    year.close();
    all.close();
}

TEST_F(VaultProvidersTest, WithoutAMemberNoCredentialsAndNoPracticesAreAsked) {
    member.reset();
    auto credentials = watch(vaultCredentialsProvider);
    auto practices = watch(credentialPracticeSpacesProvider);
    settle();
    EXPECT_TRUE(server.requests().empty());
    const auto listed = platform::read(*container, vaultCredentialsProvider);
    ASSERT_TRUE(listed.valueOrNull());
    EXPECT_TRUE(listed.valueOrNull()->empty());
    const auto spaces = platform::read(*container, credentialPracticeSpacesProvider);
    ASSERT_TRUE(spaces.valueOrNull());
    EXPECT_TRUE(spaces.valueOrNull()->empty());
    credentials.close();
    practices.close();
}

TEST_F(VaultProvidersTest, TheFrontDoorIsOffBeforeTheFlagsLoad) {
    EXPECT_FALSE(platform::read(*container, ceFrontDoorEnabledProvider));
}

}  // namespace
}  // namespace quorvane
