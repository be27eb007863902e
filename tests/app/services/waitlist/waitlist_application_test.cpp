// Applying to the waiting list: the body's keys and rules, the stored
// referral code, and the refusals, against the local backend.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "app/repositories/invite/share_referral.h"
#include "app/services/waitlist/waitlist_service.h"
#include "devserver/areas/waitlist/waitlist_api.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/time/clock.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> keysOf(const Json& body) {
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    return keys;
}

WaitlistApplicationForm plainForm(const std::string& email) {
    WaitlistApplicationForm f;
    f.email = "  " + email + " ";
    f.firstName = " Rowan ";
    f.lastName = "Applicant";
    f.phone = "555-0100";
    f.profileType = "dentist";
    f.position = "general_dentist";
    f.termsAccepted = true;
    return f;
}

TEST(WaitlistApplicationBodyTest, TheAlwaysKeysComeInOrderAndTrimmed) {
    Json body = WaitlistService::applicationBody(plainForm("rowan@clinic.test"), std::nullopt);
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"email", "firstName", "lastName", "phone", "profileType",
                                                      "position", "npiNumber", "termsAccepted", "practiceOwner",
                                                      "associate", "programDirector", "researcher", "facultyMember",
                                                      "isFaculty", "homeAddressFromNPI"}));
    EXPECT_EQ(body["email"], "rowan@clinic.test");
    EXPECT_EQ(body["firstName"], "Rowan");
    Json withCode = WaitlistService::applicationBody(plainForm("rowan@clinic.test"), std::string("abcde12345"));
    EXPECT_EQ(keysOf(withCode).front(), "referralCode");
}

TEST(WaitlistApplicationBodyTest, TheWhenNonEmptyRules) {
    struct Case {
        std::function<void(WaitlistApplicationForm&)> fill;
        std::string key;
        Json expected;  // null: not sent
    };
    const std::vector<Case> cases = {
        {[](auto& f) { f.preferredFirstName = "   "; }, "preferredFirstName", ""},
        {[](auto& f) { f.preferredFirstName = ""; }, "preferredFirstName", nullptr},
        {[](auto& f) { f.practiceName = " Rowan Dental "; }, "practiceName", "Rowan Dental"},
        {[](auto& f) { f.facultyTitle = " Professor "; }, "facultyTitle", " Professor "},
        {[](auto& f) { f.facultyIsPrimary = true; }, "facultyIsPrimary", nullptr},
        {[](auto& f) {
             f.isFaculty = true;
             f.facultyIsPrimary = true;
         },
         "facultyIsPrimary", true},
        {[](auto& f) { f.isFaculty = true; }, "facultyIsCurrent", false},
        {[](auto& f) { f.graduationYear = 2012; }, "graduationYear", 2012},
        {[](auto& f) { f.locationTemporalStatus = {{2, true}}; }, "locationTemporalStatus", {{"2", true}}},
        {[](auto& f) { f.locationStartDates = {{0, std::nullopt}}; }, "locationStartDates", {{"0", nullptr}}},
        {[](auto& f) { f.selectedPracticeLocationIndices = {}; }, "selectedPracticeLocationIndices", nullptr},
        {[](auto& f) { f.profilePhotoId = "photo-1"; }, "profilePhotoId", "photo-1"},
    };
    for (const auto& c : cases) {
        WaitlistApplicationForm f = plainForm("rowan@clinic.test");
        c.fill(f);
        Json body = WaitlistService::applicationBody(f, std::nullopt);
        if (c.expected.is_null()) EXPECT_FALSE(body.contains(c.key)) << c.key;
        else EXPECT_EQ(body.value(c.key, Json()), c.expected) << c.key;
    }
}

class WaitlistApplicationDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        server = std::make_unique<devserver::DevServer>(std::move(options));
        server->start();
        prefs = std::make_shared<testing::MemoryPreferences>();
        referrals = std::make_shared<ShareReferralStore>(prefs, clock);
        WaitlistReferralCode referral{[store = referrals] { return store->read(); },
                                      [store = referrals] { return store->clear(); }};
        service = std::make_unique<WaitlistService>("http://127.0.0.1:" + std::to_string(server->port()), referral);
    }
    void storeCode(const std::string& code, platform::DateTime at) {
        prefs->setString(ShareReferralStore::kCodeKey, code).ignore();
        prefs->setString(ShareReferralStore::kStoredAtKey, at.toIso8601()).ignore();
    }
    WaitlistApplicationResponse apply(WaitlistApplicationForm form) {
        auto f = service->submitApplication(std::move(form));
        for (int i = 0; i < 2000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(f.isReady());
        return f.get();
    }

    platform::TestEventLoop loop;
    platform::FixedClock clock{platform::DateTime::utc(2026, 6, 1, 12)};
    std::unique_ptr<devserver::DevServer> server;
    std::shared_ptr<testing::MemoryPreferences> prefs;
    std::shared_ptr<ShareReferralStore> referrals;
    std::unique_ptr<WaitlistService> service;
};

TEST_F(WaitlistApplicationDevserverTest, AnAcceptedApplicationForgetsTheReferralCode) {
    storeCode("ABCDE12345", platform::DateTime::utc(2026, 5, 20));
    auto answer = apply(plainForm("rowan@clinic.test"));
    EXPECT_TRUE(answer.success) << answer.message.value_or("");
    EXPECT_TRUE(answer.applicationId);
    EXPECT_FALSE(prefs->containsKey(ShareReferralStore::kCodeKey));
    EXPECT_FALSE(prefs->containsKey(ShareReferralStore::kStoredAtKey));
}

TEST_F(WaitlistApplicationDevserverTest, ARefusedApplicationKeepsTheCode) {
    storeCode("abcde12345", platform::DateTime::utc(2026, 5, 20));
    auto answer = apply(plainForm("demo@quorvane.test"));
    EXPECT_FALSE(answer.success);
    EXPECT_TRUE(answer.alreadyRegistered);
    EXPECT_FALSE(answer.npiOnAccount());
    EXPECT_EQ(answer.message, WaitlistService::kDuplicateMessage);
    EXPECT_EQ(prefs->getString(ShareReferralStore::kCodeKey), "abcde12345");
}

TEST_F(WaitlistApplicationDevserverTest, TheRefusalsOfTheBackend) {
    WaitlistApplicationForm noTerms = plainForm("terms@clinic.test");
    noTerms.termsAccepted = false;
    auto refused = apply(noTerms);
    EXPECT_FALSE(refused.success);
    EXPECT_FALSE(refused.alreadyRegistered);
    EXPECT_EQ(refused.message, "Accept the terms to apply.");
    for (int i = 0; i < devserver::WaitlistApi::kMaxApplyAttempts; ++i) apply(plainForm("again@clinic.test"));
    auto tooMany = apply(plainForm("again@clinic.test"));
    EXPECT_EQ(tooMany.message, WaitlistService::kTooManyMessage);
}

TEST(ShareReferralStoreTest, TheCodeIsKeptThirtyDays) {
    struct Case {
        std::string code;
        std::optional<platform::DateTime> storedAt;
        std::optional<std::string> expected;
        bool kept;
    };
    const auto now = platform::DateTime::utc(2026, 6, 1, 12);
    const auto thirtyDays = std::chrono::hours(24 * 30);
    const std::vector<Case> cases = {
        {" ABCDE12345 ", now.subtract(thirtyDays), "abcde12345", true},
        {"abcde12345", now.subtract(thirtyDays + std::chrono::microseconds(1)), std::nullopt, false},
        {"abcde12345", std::nullopt, std::nullopt, true},
        {"short", now, std::nullopt, true},
    };
    for (const auto& c : cases) {
        platform::TestEventLoop loop;
        platform::FixedClock clock(now);
        auto prefs = std::make_shared<testing::MemoryPreferences>();
        prefs->setString(ShareReferralStore::kCodeKey, c.code).ignore();
        if (c.storedAt) prefs->setString(ShareReferralStore::kStoredAtKey, c.storedAt->toIso8601()).ignore();
        ShareReferralStore store(prefs, clock);
        auto read = store.read();
        loop.runUntilIdle();
        ASSERT_TRUE(read.isReady());
        EXPECT_EQ(read.get(), c.expected) << c.code;
        EXPECT_EQ(prefs->containsKey(ShareReferralStore::kCodeKey), c.kept) << c.code;
    }
}

}  // namespace
}  // namespace quorvane
