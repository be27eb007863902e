// Share links with referral codes against the local backend in this
// process: the member's own link, a shared case's landing, and an
// application opened from a code, kept on the device and reported once a run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/repositories/invite/share_referral.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/share_links/share_links_api.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class ShareReferralDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.extraAreas = {devserver::areaMaker<devserver::ShareEventsControlsArea>()};
        backend.start(loop, std::move(options));
        ASSERT_TRUE(backend.session.bearer);
        api = std::make_shared<ShareReferralApi>(backend.api);
    }
    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f.get();
    }
    void done(platform::Future<void> f) { EXPECT_TRUE(testing_repositories::settleOn(loop, f)); }
    // A start of the program: a container of its own over the same preferences.
    std::unique_ptr<platform::ProviderContainer> startProgram() {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(shareReferralApiProvider.overrideWithValue(api));
        o.overrides.push_back(shareReferralStoreProvider.overrideWithValue(std::make_shared<ShareReferralStore>(prefs, clock)));
        return std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    std::vector<std::string> reportedCodes() {
        auto f = backend.api->client()->get("/test/share/events");
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        std::vector<std::string> codes;
        if (const Json* body = f.get().data.json())
            for (const Json& e : body->value("events", Json::array())) codes.push_back(e.value("code", ""));
        return codes;
    }
    // Lets the reports started without waiting reach the server.
    void drain() {
        for (int i = 0; i < 50; ++i) {
            loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<ShareReferralApi> api;
    std::shared_ptr<testing::MemoryPreferences> prefs = std::make_shared<testing::MemoryPreferences>();
    platform::FixedClock clock{platform::DateTime::utc(2026, 6, 1, 12)};
};

TEST_F(ShareReferralDevserverTest, TheMembersOwnLinkAndTheLandingItOpensOn) {
    EXPECT_EQ(value(api->createLink(devserver::demoCaseId("timeline-case"))),
              std::optional<std::string>("https://app.quorvane.test/c/tl30crn?r=danarey3s0"));
    EXPECT_EQ(value(api->createLink("no-such-post")), std::nullopt) << "a refusal shares the plain link";

    auto landing = value(api->landing(" tl30crn ", std::string(" NOTACODE! ")));
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->card.title, "Crown after root canal · #30");
    ASSERT_TRUE(landing->sharer);
    EXPECT_EQ(landing->sharer->displayName, "Dana Reyes");
    EXPECT_EQ(landing->referralCode, "danarey3s0");
    EXPECT_EQ(value(api->landing("tl30crn", std::string("ABCDE12345")))->referralCode, "abcde12345");
    EXPECT_EQ(value(api->landing("cr3crwn", std::nullopt)), std::nullopt) << "nobody shared it";
    EXPECT_EQ(value(api->landing("   ", std::nullopt)), std::nullopt);
}

TEST_F(ShareReferralDevserverTest, AnApplicationOpenedFromACodeKeepsItAndReportsItOnceARun) {
    auto first = startProgram();
    done(onApplyOpened(*first, std::string(" DanaRey3s0 ")));
    EXPECT_EQ(prefs->getString(ShareReferralStore::kCodeKey), "danarey3s0");
    const auto storedAt = prefs->getString(ShareReferralStore::kStoredAtKey);
    ASSERT_TRUE(storedAt);
    EXPECT_EQ(storedAt->find_first_of("Z+"), std::string::npos) << "a local time: " << *storedAt;

    clock.advance(std::chrono::minutes(5));
    done(onApplyOpened(*first, std::string("danarey3s0")));
    EXPECT_NE(prefs->getString(ShareReferralStore::kStoredAtKey), storedAt) << "the second opening renews its time";
    done(onApplyOpened(*first, std::string("abc")));
    done(onApplyOpened(*first, std::nullopt));
    drain();
    EXPECT_EQ(reportedCodes(), std::vector<std::string>{"danarey3s0"});
    EXPECT_EQ(prefs->getString(ShareReferralStore::kCodeKey), "danarey3s0") << "no code keeps the stored one";

    // The next run reports it again.
    first.reset();
    auto second = startProgram();
    done(onApplyOpened(*second, std::string("danarey3s0")));
    drain();
    EXPECT_EQ(reportedCodes(), (std::vector<std::string>{"danarey3s0", "danarey3s0"}));
}

}  // namespace
}  // namespace quorvane
