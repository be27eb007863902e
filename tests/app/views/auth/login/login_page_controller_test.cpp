#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <filesystem>

#include "app/services/waitlist/waitlist_service.h"
#include "app/utils/storage.h"
#include "app/views/auth/login/login_page_controller.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

class LoginPageControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Post("/public/waitlist", [this](const httplib::Request& req, httplib::Response& res) {
            if (stall) server.waitGate();
            bool taken = req.body.find("taken@school.edu") != std::string::npos;
            res.set_content(taken ? R"({"available": false})" : R"({"available": true})", "application/json");
            if (failing) res.status = 500;
        });
        server.start();
    }
    std::shared_ptr<LoginPageController> make(LoginPageArgs args = {}) {
        auto c = LoginPageController::create(std::move(args), std::make_shared<WaitlistService>(server.url()));
        c->onChanged = [this] { ++changes; };
        return c;
    }
    std::size_t checks() const { return server.count("/public/waitlist"); }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    std::atomic<bool> stall{false};
    bool failing = false;
    int changes = 0;
};

TEST_F(LoginPageControllerTest, TypingIsCheckedOnce800MillisecondsAfterTheLastChange) {
    auto c = make();
    c->selectProfileType(ProfileType::generalDentist);
    c->setApplicantEmail("a");
    loop.advance(500ms);
    c->setApplicantEmail("ana@clinic.org");
    loop.advance(799ms);
    loop.runUntilIdle();
    EXPECT_EQ(checks(), 0u);
    EXPECT_TRUE(c->debouncePending());
    loop.advance(1ms);
    loop.runUntilIdle();
    EXPECT_EQ(checks(), 1u);
    EXPECT_FALSE(c->checking());
    EXPECT_TRUE(c->emailAvailable());
    EXPECT_EQ(c->availabilityMessage(), std::nullopt);
    loop.advance(5s);
    loop.runUntilIdle();
    EXPECT_EQ(checks(), 1u);
}

TEST_F(LoginPageControllerTest, EnterChecksAtOnceAndCancelsThePendingCheck) {
    auto c = make();
    c->setApplicantEmail("taken@school.edu");
    c->submitApplicantEmail();
    loop.runUntilIdle();
    EXPECT_EQ(checks(), 1u);
    EXPECT_FALSE(c->emailAvailable());
    EXPECT_EQ(c->availabilityMessage(), std::optional<std::string>("This email is already registered"));
    loop.advance(1s);
    loop.runUntilIdle();
    EXPECT_EQ(checks(), 1u);
}

TEST_F(LoginPageControllerTest, ChoosingATypeRechecksOnlyAnEnteredAddress) {
    auto c = make();
    c->selectProfileType(ProfileType::specialist);
    loop.advance(1s);
    loop.runUntilIdle();
    EXPECT_FALSE(c->debouncePending());
    c->setApplicantEmail("ana@clinic.org");
    loop.advance(1s);
    loop.runUntilIdle();
    ASSERT_EQ(checks(), 1u);
    // A student needs a school address: refused without asking the server.
    c->selectProfileType(ProfileType::dentalStudent);
    loop.advance(800ms);
    loop.runUntilIdle();
    EXPECT_EQ(checks(), 1u);
    EXPECT_EQ(c->availabilityMessage(), std::optional<std::string>(LoginPageController::kEduRequired));
    EXPECT_FALSE(c->emailAvailable());
}

TEST_F(LoginPageControllerTest, LocalRulesComeBeforeTheServer) {
    struct Case {
        std::string email;
        std::optional<ProfileType> type;
        std::optional<std::string> message;
        bool available;
    };
    const std::vector<Case> cases = {
        {"   ", std::nullopt, std::nullopt, true},
        {"not-an-address", std::nullopt, std::string("Please enter a valid email"), false},
        {"ana@clinic.org", ProfileType::dentalResident, std::string(LoginPageController::kEduRequired), false},
        {"ana@school.EDU", ProfileType::dentalStudent, std::string(LoginPageController::kEduRequired), false},
    };
    for (const auto& k : cases) {
        auto c = make();
        if (k.type) c->selectProfileType(*k.type);
        c->setApplicantEmail(k.email);
        c->checkEmailAvailability().ignore();
        loop.runUntilIdle();
        EXPECT_EQ(c->availabilityMessage(), k.message) << k.email;
        EXPECT_EQ(c->emailAvailable(), k.available) << k.email;
        EXPECT_FALSE(c->checking());
        c->dispose();
    }
    EXPECT_EQ(checks(), 0u);
}

TEST_F(LoginPageControllerTest, AFailedCheckNeverBlocks) {
    failing = true;
    auto c = make();
    c->setApplicantEmail("taken@school.edu");
    c->submitApplicantEmail();
    loop.runUntilIdle();
    EXPECT_EQ(checks(), 1u);
    EXPECT_TRUE(c->emailAvailable());
    EXPECT_EQ(c->availabilityMessage(), std::nullopt);
}

TEST_F(LoginPageControllerTest, AnAnswerForAnOlderTextIsDropped) {
    stall = true;
    auto c = make();
    c->setApplicantEmail("taken@school.edu");
    auto first = c->checkEmailAvailability();  // the server holds its answer
    EXPECT_TRUE(c->checking());
    c->setApplicantEmail("free@school.edu");  // a newer check is now pending
    server.openGate();
    loop.runUntilIdle();
    ASSERT_TRUE(first.isReady());
    EXPECT_TRUE(c->checking()) << "the late answer must not settle the newer text";
    EXPECT_EQ(c->availabilityMessage(), std::nullopt);
    loop.advance(800ms);
    loop.runUntilIdle();
    EXPECT_FALSE(c->checking());
    EXPECT_TRUE(c->emailAvailable());
}

TEST_F(LoginPageControllerTest, ADisposedPageIgnoresItsAnswerAndTimer) {
    auto c = make();
    c->setApplicantEmail("ana@clinic.org");
    c->dispose();
    loop.advance(1s);
    loop.runUntilIdle();
    EXPECT_EQ(checks(), 0u);
}

TEST_F(LoginPageControllerTest, ApplyBlockerAndValidityInOrder) {
    auto c = make();
    EXPECT_FALSE(c->applyStarted());
    EXPECT_EQ(c->applyBlocker(), std::optional<std::string>("Choose your professional type to continue."));
    c->setTermsAccepted(true);
    EXPECT_TRUE(c->applyStarted());
    c->selectProfileType(ProfileType::dentalStudent);
    EXPECT_EQ(c->applyBlocker(), std::optional<std::string>("Enter your email address to continue."));
    c->setApplicantEmail(" ana@clinic.org ");
    // Before the check runs, no availability message: the local rules speak.
    EXPECT_EQ(c->applyBlocker(), std::optional<std::string>("Students and residents need a .edu email address."));
    c->setApplicantEmail("ana@");
    EXPECT_EQ(c->applyBlocker(), std::optional<std::string>("Enter a valid email address to continue."));
    c->setApplicantEmail("ana@school.edu");
    c->setTermsAccepted(false);
    EXPECT_EQ(c->applyBlocker(),
              std::optional<std::string>("Agree to the Terms of Service and Privacy Policy to continue."));
    c->setTermsAccepted(true);
    EXPECT_EQ(c->applyBlocker(), std::nullopt);
    EXPECT_TRUE(c->isFormValid());
    c->submitApplicantEmail();
    EXPECT_TRUE(c->checking());
    EXPECT_EQ(c->applyBlocker(), std::optional<std::string>("Checking your email address..."));
    EXPECT_FALSE(c->isFormValid());
    loop.runUntilIdle();
    EXPECT_TRUE(c->isFormValid());
    EXPECT_EQ(c->applyLocation(), "/apply?profileType=dentalStudent&termsAccepted=true");
    EXPECT_EQ(c->trimmedEmail(), "ana@school.edu");

    // A taken address: the error box explains it, so no blocker line.
    c->setApplicantEmail("taken@school.edu");
    c->submitApplicantEmail();
    loop.runUntilIdle();
    EXPECT_FALSE(c->isFormValid());
    EXPECT_EQ(c->applyBlocker(), std::nullopt);
}

TEST_F(LoginPageControllerTest, TheFieldValidator) {
    auto c = make();
    EXPECT_EQ(c->applicantEmailError(""), std::optional<std::string>("Please enter your email"));
    EXPECT_EQ(c->applicantEmailError("x@y"), std::optional<std::string>("Please enter a valid email"));
    EXPECT_EQ(c->applicantEmailError("x@y.org"), std::nullopt);
    c->selectProfileType(ProfileType::dentalResident);
    EXPECT_EQ(c->applicantEmailError("x@y.org"), std::optional<std::string>(LoginPageController::kEduRequired));
    EXPECT_EQ(c->applicantEmailError("x@y.edu"), std::nullopt);
}

class LoginBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-login-banner-XXXXXX";
        dir = mkdtemp(pattern);
        platform::FilePreferences::Options o;
        o.path = dir + "/preferences.json";
        auto f = platform::FilePreferences::open(o);
        loop.runUntilIdle();
        prefs = f.get();
    }
    void TearDown() override {
        prefs.reset();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }
    std::shared_ptr<LoginPageController> start(LoginPageArgs args) {
        auto c = LoginPageController::create(std::move(args), nullptr);
        c->start(prefs.get());
        return c;
    }

    platform::TestEventLoop loop;
    std::string dir;
    std::shared_ptr<platform::FilePreferences> prefs;
};

TEST_F(LoginBannerTest, NoBannerForHomeOrNoRoute) {
    storeIntendedDestinationLabel(*prefs, "/", "Home");
    EXPECT_FALSE(start({std::string("/"), false, false})->isSignInFirstVisit());
    EXPECT_FALSE(start({std::nullopt, false, false})->isSignInFirstVisit());
    EXPECT_FALSE(start({std::string(""), false, false})->isSignInFirstVisit());
    EXPECT_TRUE(prefs->containsKey(kIntendedDestinationLabelKey)) << "only a shown banner consumes the label";
}

TEST_F(LoginBannerTest, TheLabelOfTheSameRouteIsShownAndConsumed) {
    storeIntendedDestinationLabel(*prefs, "/spaces/s1", "  Ortho study club ");
    auto c = start({std::string("/spaces/s1"), false, false});
    EXPECT_TRUE(c->isSignInFirstVisit());
    EXPECT_EQ(c->bannerLine(), "Sign in to open Ortho study club");
    EXPECT_FALSE(prefs->containsKey(kIntendedDestinationLabelKey));
}

TEST_F(LoginBannerTest, ALabelOfAnotherRouteGivesTheGenericLine) {
    storeIntendedDestinationLabel(*prefs, "/spaces/s2", "Other");
    auto c = start({std::string("/spaces/s1"), false, false});
    EXPECT_EQ(c->bannerLine(), "Sign in to continue");
    EXPECT_FALSE(prefs->containsKey(kIntendedDestinationLabelKey));
}

TEST_F(LoginBannerTest, APendingAuthorizeRequestHasItsOwnLine) {
    storeIntendedDestinationLabel(*prefs, "/spaces/s1", "Club");
    for (auto route : {std::optional<std::string>(), std::optional<std::string>("/spaces/s1")}) {
        auto c = start({route, false, true});
        EXPECT_TRUE(c->isSignInFirstVisit());
        EXPECT_EQ(c->bannerLine(), "Sign in to finish connecting an app to your account.");
    }
}

TEST_F(LoginBannerTest, WithoutPreferencesTheLabelStaysEmpty) {
    auto c = LoginPageController::create({std::string("/spaces/s1"), false, false}, nullptr);
    c->start(nullptr);
    EXPECT_EQ(c->bannerLine(), "Sign in to continue");
}

}  // namespace
