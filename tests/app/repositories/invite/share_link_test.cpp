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
#include "platform/time/clock.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

class ShareLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Post("/public/share/events", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            events.push_back(Json::parse(req.body, nullptr, false));
            res.status = eventStatus;
            res.set_content("{}", "application/json");
        });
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
    std::vector<Json> events;
    int eventStatus = 202;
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

TEST_F(ShareLinkTest, AnApplicationStartIsReportedAndItsFailureSwallowed) {
    for (int answer : {202, 500}) {
        eventStatus = answer;
        auto f = settle(api->applyStarted("abcde12345"));
        EXPECT_FALSE(f.hasError()) << answer;
    }
    server.stop();
    EXPECT_FALSE(settle(api->applyStarted("abcde12345")).hasError()) << "no server";
    std::lock_guard lock(mutex);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.front(), (Json{{"event", "share_link_apply_started"}, {"code", "abcde12345"}}));
}

TEST(ShareReferralStoreSaveTest, KeepsTheNormalisedCodeWithTheLocalTimeForThirtyDays) {
    platform::TestEventLoop loop;
    const auto start = platform::DateTime::utc(2026, 3, 1, 9);
    platform::FixedClock clock(start);
    auto prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
    ShareReferralStore store(prefs, clock);
    auto run = [&](auto f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f;
    };
    auto done = [&](platform::Future<void> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
    };
    done(store.save("  not a code "));
    EXPECT_FALSE(prefs->containsKey(ShareReferralStore::kCodeKey)) << "nothing kept for a text that is no code";
    done(store.save(" QRSTU67890 "));
    EXPECT_EQ(prefs->getString(ShareReferralStore::kCodeKey), "qrstu67890");
    auto at = prefs->getString(ShareReferralStore::kStoredAtKey);
    ASSERT_TRUE(at);
    auto parsed = platform::DateTime::parse(*at);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->isUtc()) << *at;
    EXPECT_EQ(parsed->microsecondsSinceEpoch(), start.microsecondsSinceEpoch());

    clock.advance(std::chrono::hours(24 * 30));
    EXPECT_EQ(run(store.read()).get(), std::optional<std::string>("qrstu67890")) << "exactly thirty days still counts";
    clock.advance(std::chrono::microseconds(1));
    EXPECT_EQ(run(store.read()).get(), std::nullopt);
    EXPECT_FALSE(prefs->containsKey(ShareReferralStore::kCodeKey));
    EXPECT_FALSE(prefs->containsKey(ShareReferralStore::kStoredAtKey));

    // A later code replaces the earlier; a time ahead of the clock is fresh;
    // a time that cannot be read is no code, and both keys stay.
    done(store.save("abcde12345"));
    done(store.save("fghij67890"));
    EXPECT_EQ(prefs->getString(ShareReferralStore::kCodeKey), "fghij67890");
    clock.set(start);
    EXPECT_EQ(run(store.read()).get(), std::optional<std::string>("fghij67890"));
    prefs->setString(ShareReferralStore::kStoredAtKey, "yesterday").ignore();
    EXPECT_EQ(run(store.read()).get(), std::nullopt);
    EXPECT_TRUE(prefs->containsKey(ShareReferralStore::kCodeKey));
    EXPECT_TRUE(prefs->containsKey(ShareReferralStore::kStoredAtKey));
    done(store.clear());
    EXPECT_TRUE(prefs->getKeys().empty());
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
