// A member's share link against a loopback API server: only an https "url"
// of a successful answer is taken; the switch reads "on" alone; and the link
// shared is the minted one only while the switch is on, else the post's
// public link without a request.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/invite/share_referral.h"
#include "app/views/invites/share_link_for.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

class ShareLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Post("/users/me/share-links", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            bodies.push_back(Json::parse(req.body, nullptr, false));
            res.status = status;
            res.set_content(answer, "application/json");
        });
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        api = std::make_shared<ShareReferralApi>(VexoInstance::create(session.hooks(), std::nullopt, config));
    }
    void TearDown() override { server.stop(); }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 2000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(100));
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(f.isReady());
        return f;
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    std::shared_ptr<ShareReferralApi> api;
    std::mutex mutex;
    std::vector<Json> bodies;
    int status = 201;
    std::string answer;
};

TEST_F(ShareLinkTest, OnlyAnHttpsUrlOfASuccessfulAnswerIsTheLink) {
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> link;
    };
    const std::vector<Case> cases = {
        {201, R"({"url":"https://app.quorvane.test/s/c/abc?r=demo123456"})", "https://app.quorvane.test/s/c/abc?r=demo123456"},
        {200, R"({"url":"http://app.quorvane.test/s/c/abc"})", std::nullopt},
        {201, R"({"url":42})", std::nullopt},
        {201, R"(["https://app.quorvane.test"])", std::nullopt},
        {201, R"({"link":"https://app.quorvane.test"})", std::nullopt},
        {500, R"({"url":"https://app.quorvane.test/s/c/abc"})", std::nullopt},
    };
    for (const Case& c : cases) {
        status = c.status;
        answer = c.body;
        auto f = settle(api->createLink("post-1"));
        ASSERT_FALSE(f.hasError());
        EXPECT_EQ(f.get(), c.link) << c.body;
    }
    std::lock_guard lock(mutex);
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.front(), (Json{{"postableId", "post-1"}, {"surface", "share_sheet"}}));
}

TEST(ShareReferralsSwitchTest, OnlyTheTextOnTurnsItOn) {
    struct Case {
        Json flags;
        bool on;
    };
    const std::vector<Case> cases = {
        {{{"share_referrals", "on"}}, true},  {{{"share_referrals", " ON "}}, true},
        {{{"share_referrals", "off"}}, false}, {{{"share_referrals", true}}, false},
        {Json::object(), false},               {{{"share_referrals", "onn"}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(shareReferralsAllowed(RemoteFlags::fromJsonObject(c.flags)), c.on) << c.flags;
}

class MintingApi : public ShareReferralApi {
public:
    MintingApi() : ShareReferralApi(nullptr) {}
    int calls = 0;
    std::optional<std::string> minted;
    platform::Future<std::optional<std::string>> createLink(std::string) override {
        ++calls;
        return platform::makeReadyFuture(minted);
    }
};

TEST(ShareLinkForTest, TheMintedLinkOnlyWhileTheSwitchIsOn) {
    platform::TestEventLoop loop;
    struct Case {
        bool on;
        std::optional<std::string> minted;
        std::string shared;
        int calls;
    };
    const std::vector<Case> cases = {
        {true, "https://app.quorvane.test/s/c/x?r=abcdefghij", "https://app.quorvane.test/s/c/x?r=abcdefghij", 1},
        {true, std::nullopt, "https://app.quorvane.test/c/post-1", 1},
        {false, "https://app.quorvane.test/s/c/x?r=abcdefghij", "https://app.quorvane.test/c/post-1", 0},
    };
    for (const Case& c : cases) {
        auto minting = std::make_shared<MintingApi>();
        minting->minted = c.minted;
        platform::ProviderContainer::Options o;
        o.overrides.push_back(shareReferralsEnabledProvider.overrideWithValue(c.on));
        o.overrides.push_back(
            shareReferralApiProvider.overrideWithValue(std::static_pointer_cast<ShareReferralApi>(minting)));
        platform::ProviderContainer container(std::move(o));
        auto f = shareLinkFor(container, "https://app.quorvane.test/c/post-1", "post-1");
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
        EXPECT_EQ(f.get(), c.shared);
        EXPECT_EQ(minting->calls, c.calls);
    }
}

}  // namespace
