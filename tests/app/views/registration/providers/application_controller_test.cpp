// The wizard's controller on the test loop's virtual clock, against a
// loopback server that answers as the waiting list and the registry do.
#include "app/views/registration/providers/application_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/config/root/root_providers.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/services/waitlist/waitlist_photo_service.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class ApplicationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        NPIValidationService::clearSharedCache();
        server.server().Post("/public/waitlist", [this](const httplib::Request& req, httplib::Response& res) {
            if (stallChecks) server.waitGate();
            const bool taken = req.body.find("taken@") != std::string::npos;
            res.set_content(taken ? R"({"available": false})" : R"({"available": true})", "application/json");
        });
        server.server().Post("/public/waitlist-apply", [this](const httplib::Request& req, httplib::Response& res) {
            if (stallApply) server.waitGate();
            {
                std::lock_guard<std::mutex> lock(bodyMutex);
                appliedBodies.push_back(Json::parse(req.body));
            }
            res.status = applyStatus;
            res.set_content(applyAnswer, "application/json");
        });
        server.server().Post("/public/waitlist-photo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(bodyMutex);
                photoBodies.push_back(Json::parse(req.body));
            }
            res.status = photoStatus;
            res.set_content(R"({"success": true, "id": "photo-1"})", "application/json");
        });
        server.server().Get(R"(/public/npi/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            if (stallNpi) server.waitGate();
            if (req.matches[1] == "1234567893")
                res.set_content(R"({"firstName": "DANA", "lastName": "REYES", "credential": "DDS"})",
                                "application/json");
            else
                res.status = 404;
        });
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        auto services = std::make_shared<ApplicationServices>();
        services->waitlist = std::make_shared<WaitlistService>(server.url());
        services->photos = std::make_shared<WaitlistPhotoService>(server.url());
        services->npi = std::make_shared<NPIValidationService>(nullptr, config);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(applicationServicesProvider.overrideWithValue(services));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        controller = platform::notifier(*container, applicationControllerProvider);
    }
    void TearDown() override {
        server.openGate();
        controller.reset();
        container.reset();
        loop.runUntilIdle();
        server.stop();
        NPIValidationService::clearSharedCache();
        if (!photoPath.empty()) std::filesystem::remove(photoPath);
    }
    const ApplicationState& s() { return controller->state(); }
    void settle(platform::Future<void> f) {
        ASSERT_TRUE(loop.runUntil([&] { return f.isReady(); }));
    }
    std::size_t applications() {
        std::lock_guard<std::mutex> lock(bodyMutex);
        return appliedBodies.size();
    }
    // Everything a general dentist needs, with the checks settled.
    void fillDentist() {
        controller->updateBasicInfo({.profileType = ProfileType::generalDentist,
                                     .firstName = std::string("Dana"),
                                     .lastName = std::string("Reyes"),
                                     .phone = std::string("555-0100"),
                                     .termsAccepted = true});
        controller->updateBasicInfo({.email = std::string(" dana@clinic.test ")});
        loop.advance(800ms);
        ASSERT_TRUE(loop.runUntil([&] { return !s().isCheckingEmail && server.count("/public/waitlist") > 0; }));
        DentalSchoolModel school;
        school.id = "school-1";
        school.name = "School of Dentistry";
        controller->updateProfessionalProfile({.npiNumber = std::string("1234567893"),
                                               .dentalSchool = school,
                                               .graduationYear = 2015});
        settle(controller->validateNPI());
        ASSERT_TRUE(s().npiVerified);
        ASSERT_TRUE(controller->validateCurrentStep());
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<ApplicationController> controller;
    std::atomic<bool> stallChecks{false};
    std::atomic<bool> stallApply{false};
    std::atomic<bool> stallNpi{false};
    int applyStatus = 200;
    std::string applyAnswer = R"({"success": true, "message": "Received", "applicationId": "app-1"})";
    int photoStatus = 201;
    std::mutex bodyMutex;
    std::vector<Json> appliedBodies;
    std::vector<Json> photoBodies;
    std::string photoPath;
};

TEST_F(ApplicationControllerTest, TheEmailIsChecked800MillisecondsAfterTheLastChange) {
    controller->updateBasicInfo({.profileType = ProfileType::generalDentist});
    controller->updateBasicInfo({.email = std::string("d")});
    loop.advance(500ms);
    controller->updateBasicInfo({.email = std::string("dana@clinic.test")});
    loop.advance(799ms);
    loop.runUntilIdle();
    EXPECT_EQ(server.count("/public/waitlist"), 0u);
    EXPECT_TRUE(controller->emailCheckPending());
    loop.advance(1ms);
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/waitlist") == 1 && !s().isCheckingEmail; }));
    EXPECT_TRUE(s().emailAvailable);
    EXPECT_FALSE(s().emailError);
}

TEST_F(ApplicationControllerTest, ATakenEmailIsToldAndBlocksTheStep) {
    controller->updateBasicInfo({.profileType = ProfileType::generalDentist});
    controller->updateBasicInfo({.email = std::string("taken@clinic.test")});
    loop.advance(800ms);
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/waitlist") == 1 && !s().isCheckingEmail; }));
    EXPECT_FALSE(s().emailAvailable);
    EXPECT_EQ(s().emailError, "This email is already registered");
    EXPECT_EQ(controller->currentStepBlocker(), "This email is already registered");
}

TEST_F(ApplicationControllerTest, AStaleEmailAnswerIsDropped) {
    controller->updateBasicInfo({.profileType = ProfileType::generalDentist});
    controller->updateBasicInfo({.email = std::string("taken@clinic.test")});
    stallChecks = true;
    auto asking = controller->checkEmailAvailability();
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/waitlist") == 1; }));
    EXPECT_TRUE(s().isCheckingEmail);
    controller->updateBasicInfo({.email = std::string("dana@clinic.test")});
    server.openGate();
    settle(std::move(asking));
    // The answer for the old address (taken) changed nothing.
    EXPECT_FALSE(s().emailError);
    EXPECT_EQ(s().email, "dana@clinic.test");
    loop.advance(800ms);
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/waitlist") == 2 && !s().isCheckingEmail; }));
    EXPECT_TRUE(s().emailAvailable);
    EXPECT_FALSE(s().emailError);
}

TEST_F(ApplicationControllerTest, LocalEmailRulesComeFirstAndAskNothing) {
    struct Case {
        ProfileType type;
        std::string email;
        std::optional<std::string> error;
        bool asked;
    };
    const Case cases[] = {
        {ProfileType::dentalStudent, "jane@gmail.com", std::string(ApplicationRules::kEduRequired), false},
        {ProfileType::dentalResident, "jane@clinic.org", std::string(ApplicationRules::kEduRequired), false},
        // The domain is compared in lower case.
        {ProfileType::dentalStudent, "JANE@UNI.EDU", std::nullopt, true},
        {ProfileType::generalDentist, "jane@", std::string("Please enter a valid email"), false},
    };
    std::size_t asked = 0;
    for (const Case& c : cases) {
        controller->reset();
        controller->updateBasicInfo({.profileType = c.type});
        controller->updateBasicInfo({.email = c.email});
        EXPECT_EQ(s().emailError, c.error) << c.email;
        EXPECT_EQ(s().emailAvailable, !c.error) << c.email;
        loop.advance(800ms);
        if (c.asked) ++asked;
        ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/waitlist") == asked && !s().isCheckingEmail; }));
        EXPECT_EQ(server.count("/public/waitlist"), asked) << c.email;
    }
}

TEST_F(ApplicationControllerTest, ClearingTheEmailCancelsThePendingCheck) {
    controller->updateBasicInfo({.profileType = ProfileType::generalDentist});
    controller->updateBasicInfo({.email = std::string("dana@clinic.test")});
    EXPECT_TRUE(controller->emailCheckPending());
    controller->updateBasicInfo({.email = std::string("")});
    EXPECT_FALSE(controller->emailCheckPending());
    loop.advance(2s);
    loop.runUntilIdle();
    EXPECT_EQ(server.count("/public/waitlist"), 0u);
    EXPECT_TRUE(s().emailAvailable);
    EXPECT_FALSE(s().emailError);
    EXPECT_EQ(controller->currentStepBlocker(), "Enter your email address to continue.");
}

TEST_F(ApplicationControllerTest, TheNpiIsCheckedAfterThePauseAndAShortOneAsksNothing) {
    controller->updateBasicInfo({.profileType = ProfileType::generalDentist});
    controller->updateProfessionalProfile({.npiNumber = std::string("123456789")});
    controller->validateNPIDebounced();
    loop.advance(800ms);
    ASSERT_TRUE(loop.runUntil([&] { return s().npiError.has_value(); }));
    EXPECT_EQ(s().npiError, "NPI must be exactly 10 digits");
    EXPECT_FALSE(s().npiVerified);
    EXPECT_EQ(server.requests().size(), 0u);

    controller->updateProfessionalProfile({.npiNumber = std::string("1234567893")});
    controller->validateNPIDebounced();
    loop.advance(799ms);
    loop.runUntilIdle();
    EXPECT_TRUE(controller->npiCheckPending());
    loop.advance(1ms);
    ASSERT_TRUE(loop.runUntil([&] { return s().npiVerified; }));
    EXPECT_FALSE(s().npiError);
    EXPECT_FALSE(s().isValidatingNPI);
}

TEST_F(ApplicationControllerTest, AStaleNpiAnswerIsDropped) {
    controller->updateBasicInfo({.profileType = ProfileType::generalDentist});
    controller->updateProfessionalProfile({.npiNumber = std::string("1234567893")});
    stallNpi = true;
    auto validating = controller->validateNPI();
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/npi/1234567893") == 1; }));
    EXPECT_TRUE(s().isValidatingNPI);
    controller->updateProfessionalProfile({.npiNumber = std::string("1555666779")});
    server.openGate();
    settle(std::move(validating));
    EXPECT_FALSE(s().npiVerified);
    EXPECT_TRUE(s().isValidatingNPI);
}

TEST_F(ApplicationControllerTest, AnIncompleteApplicationIsNotSent) {
    controller->updateBasicInfo({.profileType = ProfileType::generalDentist});
    settle(controller->submitApplication());
    EXPECT_EQ(s().submitError, "Please complete all required fields");
    EXPECT_EQ(applications(), 0u);
}

TEST_F(ApplicationControllerTest, AnAcceptedApplicationEndsTheWizard) {
    fillDentist();
    settle(controller->submitApplication());
    ASSERT_EQ(applications(), 1u);
    EXPECT_TRUE(s().applicationSubmitted);
    EXPECT_FALSE(s().isSubmitting);
    EXPECT_FALSE(s().submitError);
    const Json& body = appliedBodies[0];
    EXPECT_EQ(body.begin().key(), "email");
    EXPECT_EQ(body["email"], "dana@clinic.test");
    EXPECT_EQ(body["profileType"], profileTypeLabel(ProfileType::generalDentist));
    EXPECT_EQ(body["dentalSchoolId"], "school-1");
    EXPECT_FALSE(body.contains("profilePhotoId"));
}

TEST_F(ApplicationControllerTest, ASecondSubmitWhileOneIsOutSendsNothing) {
    fillDentist();
    stallApply = true;
    auto first = controller->submitApplication();
    auto second = controller->submitApplication();
    settle(std::move(second));
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/waitlist-apply") == 1; }));
    server.openGate();
    settle(std::move(first));
    EXPECT_EQ(applications(), 1u);
    EXPECT_TRUE(s().applicationSubmitted);
}

TEST_F(ApplicationControllerTest, TheRefusalsOfTheWaitingList) {
    struct Case {
        int status;
        std::string answer;
        int step;
        std::optional<std::string> submitError;
        std::optional<std::string> npiError;
    };
    const Case cases[] = {
        {409, R"({"success": false, "code": "npi_on_account", "error": "This NPI is already on an account."})", 0,
         std::nullopt, std::string(ApplicationRules::kNpiOnAccount)},
        {409, R"({"success": false, "code": "already_applied", "error": "Already applied."})", 3,
         std::string("You already have an account or an application."), std::nullopt},
        {429, R"({"error": "slow down"})", 3,
         std::string(WaitlistService::kTooManyMessage), std::nullopt},
    };
    for (const Case& c : cases) {
        controller->reset();
        fillDentist();
        controller->nextStep();
        controller->nextStep();
        controller->nextStep();
        ASSERT_EQ(s().currentStep, 3);
        applyStatus = c.status;
        applyAnswer = c.answer;
        settle(controller->submitApplication());
        EXPECT_EQ(s().currentStep, c.step) << c.answer;
        EXPECT_EQ(s().submitError, c.submitError) << c.answer;
        EXPECT_EQ(s().npiError, c.npiError) << c.answer;
        EXPECT_FALSE(s().applicationSubmitted);
        EXPECT_FALSE(s().isSubmitting);
        if (c.npiError) EXPECT_FALSE(s().npiVerified);
    }
}

TEST_F(ApplicationControllerTest, ThePhotoGoesFirstWithTheApplicationsIdAsItsParent) {
    photoPath = (std::filesystem::temp_directory_path() / ("apply-photo-" + std::to_string(::getpid()) + ".jpg"));
    const auto jpeg = testing::splitJpeg(64, 48);
    std::ofstream(photoPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                    static_cast<std::streamsize>(jpeg.size()));
    fillDentist();
    controller->updateBasicInfo({.profileImageFile = photoPath});
    settle(controller->submitApplication());
    ASSERT_EQ(photoBodies.size(), 1u);
    ASSERT_EQ(applications(), 1u);
    EXPECT_EQ(appliedBodies[0]["profilePhotoId"], "photo-1");
    EXPECT_EQ(photoBodies[0]["parentId"].get<std::string>().size(), 36u);
    EXPECT_FALSE(photoBodies[0]["body"].get<std::string>().empty());
}

TEST_F(ApplicationControllerTest, AFailedPhotoUploadStillSendsTheApplication) {
    photoStatus = 500;
    photoPath = (std::filesystem::temp_directory_path() / ("apply-photo-f-" + std::to_string(::getpid()) + ".jpg"));
    const auto jpeg = testing::splitJpeg(64, 48);
    std::ofstream(photoPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                    static_cast<std::streamsize>(jpeg.size()));
    fillDentist();
    controller->updateBasicInfo({.profileImageFile = photoPath});
    settle(controller->submitApplication());
    ASSERT_EQ(applications(), 1u);
    EXPECT_FALSE(appliedBodies[0].contains("profilePhotoId"));
    EXPECT_TRUE(s().applicationSubmitted);
}

TEST_F(ApplicationControllerTest, LeavingEmptiesTheStateAndALateAnswerChangesOnlyTheState) {
    fillDentist();
    stallApply = true;
    auto submitting = controller->submitApplication();
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/waitlist-apply") == 1; }));
    controller->resetIfMounted();
    EXPECT_EQ(s().email, "");
    EXPECT_FALSE(s().profileType);
    server.openGate();
    settle(std::move(submitting));
    // The next visit starts clean apart from the outcome.
    EXPECT_EQ(s().email, "");
    EXPECT_FALSE(s().isSubmitting);
    EXPECT_EQ(s().currentStep, 0);
}

TEST_F(ApplicationControllerTest, FurtherProgrammesAndTheirYears) {
    controller->updateBasicInfo({.profileType = ProfileType::dentalResident,
                                 .residencyProgram = ResidencyProgram::aegdHighPointUniversity});
    const std::size_t all = ResidencyProgram::values().size();
    controller->addAdditionalResidencyProgram(ResidencyProgram::aegdHighPointUniversity, 2024);
    EXPECT_TRUE(s().additionalResidencyPrograms.empty());
    controller->addAdditionalResidencyProgram(ResidencyProgram::aegdVABirmingham, 2025);
    EXPECT_EQ(controller->getAvailableResidencyPrograms().size(), all - 2);
    controller->updateAdditionalResidencyGraduationYear(ResidencyProgram::aegdVABirmingham, 2026);
    EXPECT_EQ(s().additionalResidencyGraduationYears.at(ResidencyProgram::aegdVABirmingham), 2026);
    controller->removeAdditionalResidencyProgram(ResidencyProgram::aegdVABirmingham);
    EXPECT_TRUE(s().additionalResidencyPrograms.empty());
    EXPECT_TRUE(s().additionalResidencyGraduationYears.empty());
    EXPECT_EQ(s().position, JobPosition::dentalResident);
}

TEST_F(ApplicationControllerTest, ClearingTheNpiDataEmptiesWhatTheRegistryGave) {
    controller->updateProfessionalProfile({.credentials = std::string("DDS"),
                                           .licenseNumber = std::string("D-1"),
                                           .licenseState = std::string("MI"),
                                           .licenses = std::vector<ProfessionalLicense>{{"D-1", "MI"}}});
    controller->updatePracticeInfo({.practiceName = std::string("Smile"),
                                    .practiceLocation = std::string("Ann Arbor, MI"),
                                    .yearsInPractice = std::string("4"),
                                    .practiceLocations = std::vector<NPIPracticeLocation>{{}},
                                    .selectedPracticeLocationIndex = 0,
                                    .primaryMailingAddress = NPIPracticeLocation{}});
    controller->updateEnhancedLocationData({{0, {{"rating", 4.5}}}});
    controller->clearNPIAutoPopulatedData();
    EXPECT_TRUE(s().licenses.empty() && s().practiceLocations.empty() && s().enhancedLocationData.empty());
    EXPECT_FALSE(s().selectedPracticeLocationIndex || s().primaryMailingAddress || s().enhancedPracticeData);
    EXPECT_TRUE(s().credentials.empty() && s().licenseNumber.empty() && s().licenseState.empty() &&
                s().practiceName.empty() && s().practiceLocation.empty());
    EXPECT_EQ(s().yearsInPractice, "4");
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// As main does: only the preferences are given at the root.
TEST(ApplicationServicesWiringTest, TheAppsOwnProvidersMakeEveryService) {
    platform::TestEventLoop loop;
    platform::ProviderContainer::Options o;
    o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(
        std::shared_ptr<platform::Preferences>(std::make_shared<testing::MemoryPreferences>())));
    platform::ProviderContainer container(std::move(o));
    const auto services = platform::read(container, applicationServicesProvider);
    ASSERT_TRUE(services);
    EXPECT_TRUE(services->waitlist);
    EXPECT_TRUE(services->photos);
    EXPECT_TRUE(services->npi);
}

}  // namespace
}  // namespace quorvane
