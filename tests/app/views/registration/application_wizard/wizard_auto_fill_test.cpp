// The wizard's NPI auto-fill and its text fields, on the test loop against a
// loopback server that answers as the registry lookup and place data do.
#include "app/views/registration/application_wizard/wizard_auto_fill.h"

#include <gtest/gtest.h>

#include <atomic>

#include "app/api/vexo_instance.h"
#include "app/repositories/dental_schools/dental_school_repository.h"
#include "app/repositories/dental_schools/email_domain_detection_service.h"
#include "app/services/dental_schools/dental_school_domain_table.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/services/waitlist/waitlist_photo_service.h"
#include "app/utils/unicode_text.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/providers/application_controller.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// Entry buffers and the snackbar host need GTK.
class WizardGtkEnvironment : public ::testing::Environment {
public:
    void SetUp() override { viewtest::startGtk(); }
};
const ::testing::Environment* const kWizardGtk = ::testing::AddGlobalTestEnvironment(new WizardGtkEnvironment);

TEST(WizardAutoFillRulesTest, TheFirstSpecialtyGivesThePositionOfTheFirstMatchingRule) {
    const std::pair<const char*, std::optional<JobPosition>> cases[] = {
        {"Dentist, Endodontics", JobPosition::endodontist},
        {"Oral and Maxillofacial Surgery", JobPosition::oralSurgeon},
        {"Oral Surgeon", JobPosition::oralSurgeon},
        {"Oral and Maxillofacial Pathology", JobPosition::oralPathologist},
        {"Orthodontics and Dentofacial Orthopedics", JobPosition::orthodontist},
        {"PEDIATRIC DENTISTRY", JobPosition::pediatricDentist},
        {"Periodontics", JobPosition::periodontist},
        {"Prosthodontics", JobPosition::prosthodontist},
        {"Dental Anesthesiology", JobPosition::dentalAnesthesiologist},
        {"Oral and Maxillofacial Radiology", JobPosition::oralRadiologist},
        {"Dental Public Health", JobPosition::dentalPublicHealthSpecialist},
        {"Orofacial Pain", JobPosition::orofacialPainSpecialist},
        {"Oral Medicine", JobPosition::oralMedicineSpecialist},
        {"Dentist, General Practice", JobPosition::generalDentist},
        {"Dentist", JobPosition::dentist},
        {"Dental Hygienist", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [specialty, position] : cases)
        EXPECT_EQ(WizardAutoFill::positionForSpecialty(specialty), position) << specialty;
}

TEST(WizardAutoFillRulesTest, TenDigitsAreShownAsAUsPhoneAndOtherCountsAsTheRegistryWroteThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"734.555.0100", "(734) 555-0100"},
        {"7345550100", "(734) 555-0100"},
        {"(734)555 0100", "(734) 555-0100"},
        {"1-734-555-0100", "1-734-555-0100"},
        {"555-0100", "555-0100"},
        {"", ""},
    };
    for (const auto& [registry, shown] : cases) EXPECT_EQ(WizardAutoFill::formatRegistryPhone(registry), shown) << registry;
}

TEST(WizardAutoFillRulesTest, APlaceNameReplacesAnEmptyACredentialedOrAPlainerName) {
    struct Case {
        const char* current;
        const char* place;
        bool replaces;
    };
    const Case cases[] = {
        {"", "Bright Smiles", true},
        {"   ", "Bright Smiles", true},
        {"Jane Smith D.D.S", "Bright Smiles", true},
        {"Jane Smith, d.m.d.", "Bright Smiles", true},
        {"Jane Smith Ph.D", "Bright Smiles", true},
        {"Jane Smith", "Bright Smiles Dental", true},
        {"Jane Smith, DDS", "Ypsi Family Dentistry", true},
        {"Jane Smith", "Bright Smiles", false},
        {"Smith Dental", "Bright Smiles Dental", false},
        {"Bright Smiles", "Bright Smiles Dental Group", false},
        {"Bright Smiles Dental Group", "Bright Smiles Dental", false},
        {"bright smiles dental", "Bright Smiles Dental", false},
        {"Jane Smith", "Dentalworks", false},
        {"Jane Smith", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WizardAutoFill::placeNameReplaces(c.current, c.place), c.replaces) << c.current << " / " << c.place;
}

// The directory with one school, in Ann Arbor.
class OneSchoolDirectory final : public DentalSchoolRepository {
public:
    platform::Future<std::vector<DentalSchoolModel>> searchDentalSchools(int, std::string) override {
        DentalSchoolModel school;
        school.id = "school-umich";
        school.name = "University of Michigan School of Dentistry";
        school.city = "Ann Arbor";
        school.state = "MI";
        return platform::makeReadyFuture(std::vector<DentalSchoolModel>{school});
    }
};

class WizardAutoFillTest : public ::testing::Test {
protected:
    void SetUp() override {
        NPIValidationService::clearSharedCache();
        server.server().Get("/api/npi/validate", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(registryAnswer.dump(), "application/json");
        });
        server.server().Post("/public/locations/google/enhance-practice",
                             [this](const httplib::Request&, httplib::Response& res) {
                                 if (stallPlaces) server.waitGate();
                                 res.set_content(placeAnswer, "application/json");
                             });
        server.server().Post("/public/waitlist", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"available": true})", "application/json");
        });
        server.start();
        config.apiBaseUrl = server.url();
        auto services = std::make_shared<ApplicationServices>();
        services->waitlist = std::make_shared<WaitlistService>(server.url());
        services->photos = std::make_shared<WaitlistPhotoService>(server.url());
        auto domains = std::make_shared<DentalSchoolDomainTable>();
        domains->domains.emplace_back("umich.edu", "University of Michigan School of Dentistry");
        services->emailDomains =
            std::make_shared<EmailDomainDetectionService>(std::make_shared<OneSchoolDirectory>(), domains);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(applicationServicesProvider.overrideWithValue(services));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        services->npi = std::make_shared<NPIValidationService>(
            platform::read(*container, vexoInstanceProvider(std::nullopt)), config);
        controller = platform::notifier(*container, applicationControllerProvider);
        host = std::make_unique<platform::SnackbarHost>();
        fields = std::make_unique<WizardFormControllers>();
        fill = std::make_unique<WizardAutoFill>(WizardAutoFill::Options{
            .container = container.get(),
            .controllers = fields.get(),
            .isMounted = [] { return true; },
            .currentContext = [this]() -> Gtk::Widget* { return host.get(); },
            .onBasicInfoChanged =
                [this] {
                    ++basicPushes;
                    pushedWhileFilling = pushedWhileFilling || fill->isAutoPopulating();
                },
            .onPracticeInfoChanged = [this] { ++practicePushes; },
        });
    }
    void TearDown() override {
        server.openGate();
        fill.reset();
        fields.reset();
        controller.reset();
        container.reset();
        loop.runUntilIdle();
        host.reset();
        server.stop();
        NPIValidationService::clearSharedCache();
    }
    const ApplicationState& s() { return controller->state(); }
    void verify(ProfileType type) {
        controller->updateBasicInfo({.profileType = type});
        controller->updateProfessionalProfile({.npiNumber = std::string("1234567893")});
        auto validating = controller->validateNPI();
        ASSERT_TRUE(loop.runUntil([&] { return validating.isReady(); }));
        ASSERT_TRUE(s().npiVerified);
    }
    void run(platform::Future<void> f) { ASSERT_TRUE(loop.runUntil([&] { return f.isReady(); })); }

    static Json address(const char* purpose, const char* city, const char* state, const char* phone) {
        return Json{{"address_purpose", purpose}, {"address_1", "1 Main St"}, {"city", city},
                    {"state", state},             {"postal_code", "48197"},   {"telephone_number", phone}};
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    ApiConfig config;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<ApplicationController> controller;
    std::unique_ptr<WizardFormControllers> fields;
    std::unique_ptr<WizardAutoFill> fill;
    std::unique_ptr<platform::SnackbarHost> host;
    int basicPushes = 0;
    int practicePushes = 0;
    bool pushedWhileFilling = false;
    std::atomic<bool> stallPlaces{false};
    Json registryAnswer = Json{
        {"result_count", 1},
        {"results",
         Json::array({Json{{"basic", {{"first_name", "JANE"}, {"last_name", "DOE"}, {"credential", "DDS"}}},
                           {"taxonomies", Json::array({Json{{"desc", "Oral and Maxillofacial Surgery"},
                                                            {"primary", true},
                                                            {"license", "L-1"},
                                                            {"state", "MI"}}})},
                           {"addresses", Json::array({address("MAILING", "ANN ARBOR", "mi", "734.555.0100"),
                                                      address("LOCATION", "YPSILANTI", "MI", "734.555.0199")})}}})}};
    std::string placeAnswer = R"({"success": true, "enhanced": true, "practiceName": "Ypsi Family Dental"})";
};

TEST_F(WizardAutoFillTest, AVerifiedDentistGetsNamesPhonePositionLicencesAndPracticeFromTheRegistry) {
    verify(ProfileType::specialist);
    run(fill->autoPopulateFromNPI());
    EXPECT_FALSE(fill->isAutoPopulating());
    EXPECT_EQ(fields->firstNameController->get_text(), "Jane");
    EXPECT_EQ(fields->lastNameController->get_text(), "Doe");
    EXPECT_EQ(fields->phoneController->get_text(), "(734) 555-0100");
    EXPECT_EQ(s().position, JobPosition::oralSurgeon);
    EXPECT_EQ(s().detectedSpecialty, JobPosition::oralSurgeon);
    EXPECT_EQ(s().credentials, "DDS");
    EXPECT_EQ(s().licenseNumber, "L-1");
    EXPECT_EQ(s().licenseState, "MI");
    ASSERT_EQ(s().licenses.size(), 1u);
    ASSERT_EQ(s().practiceLocations.size(), 1u);
    EXPECT_EQ(s().practiceLocations[0].city, "YPSILANTI");
    ASSERT_TRUE(s().primaryMailingAddress);
    EXPECT_EQ(s().primaryMailingAddress->city, "ANN ARBOR");
    EXPECT_EQ(fields->cityController->get_text(), "Ann Arbor");
    EXPECT_EQ(fields->stateController->get_text(), "MI");
    EXPECT_EQ(fields->practiceLocationController->get_text(), "YPSILANTI, MI");
    // The identity fields go to the controller once, after the fill.
    EXPECT_EQ(basicPushes, 1);
    EXPECT_FALSE(pushedWhileFilling);
    EXPECT_EQ(practicePushes, 1);

    // The place data arrives later and names the practice better.
    ASSERT_TRUE(loop.runUntil([&] { return s().practiceName == "Ypsi Family Dental"; }));
    EXPECT_EQ(fields->practiceNameController->get_text(), "Ypsi Family Dental");
    EXPECT_EQ(s().enhancedLocationData.count(0), 1u);
    EXPECT_EQ(host->currentMessage(), "Practice name updated: \"Ypsi Family Dental\"");
}

TEST_F(WizardAutoFillTest, TheRegistrySuggestionNamesThePracticeWhenThePlaceNameIsNoBetter) {
    placeAnswer = R"({"success": true, "enhanced": true, "practiceName": "Jane Doe"})";
    verify(ProfileType::generalDentist);
    run(fill->autoPopulateFromNPI());
    EXPECT_EQ(fields->practiceNameController->get_text(), "Jane Doe, DDS");
    ASSERT_TRUE(loop.runUntil([&] { return !s().enhancedLocationData.empty(); }));
    EXPECT_EQ(fields->practiceNameController->get_text(), "Jane Doe, DDS");
    EXPECT_EQ(host->currentMessage(), "");
}

TEST_F(WizardAutoFillTest, ADentalStudentWithAVerifiedNpiIsNotFilled) {
    verify(ProfileType::dentalStudent);
    run(fill->autoPopulateFromNPI());
    EXPECT_EQ(fields->firstNameController->get_text(), "");
    EXPECT_EQ(fields->phoneController->get_text(), "");
    EXPECT_TRUE(s().practiceLocations.empty());
    EXPECT_EQ(s().credentials, "");
    EXPECT_EQ(basicPushes, 0);
}

TEST_F(WizardAutoFillTest, APracticeNameTypedByTheApplicantIsKeptAgainstTheRegistryButNotAgainstABetterPlaceName) {
    WizardFormControllers::setText(fields->practiceNameController, "Jane's place");
    verify(ProfileType::generalDentist);
    run(fill->autoPopulateFromNPI());
    EXPECT_EQ(fields->practiceNameController->get_text(), "Jane's place");
    ASSERT_TRUE(loop.runUntil([&] { return s().practiceName == "Ypsi Family Dental"; }));
    EXPECT_EQ(fields->practiceNameController->get_text(), "Ypsi Family Dental");
}

TEST_F(WizardAutoFillTest, ARecordWithOnlyAMailingAddressFillsCityAndStateButNoPracticeLocation) {
    registryAnswer["results"][0]["addresses"] = Json::array({address("MAILING", "NEW  YORK", "ny", "2125550100")});
    verify(ProfileType::generalDentist);
    run(fill->autoPopulateFromNPI());
    EXPECT_EQ(fields->cityController->get_text(), "New  York");
    EXPECT_EQ(fields->stateController->get_text(), "NY");
    EXPECT_EQ(fields->practiceLocationController->get_text(), "");
    EXPECT_TRUE(s().practiceLocations.empty());
    EXPECT_EQ(fields->phoneController->get_text(), "(212) 555-0100");
    loop.runUntilIdle();
    EXPECT_EQ(server.count("/public/locations/google/enhance-practice"), 0u);
}

TEST_F(WizardAutoFillTest, PlaceDataAnsweredAfterThePageClosedChangesOnlyTheState) {
    stallPlaces = true;
    verify(ProfileType::generalDentist);
    run(fill->autoPopulateFromNPI());
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/public/locations/google/enhance-practice") == 1; }));
    Glib::RefPtr<Gtk::EntryBuffer> kept = fields->practiceNameController;
    fill.reset();
    fields.reset();
    server.openGate();
    ASSERT_TRUE(loop.runUntil([&] { return s().practiceName == "Ypsi Family Dental"; }));
    EXPECT_EQ(kept->get_text(), "Jane Doe, DDS");
    EXPECT_EQ(host->currentMessage(), "");
}

TEST_F(WizardAutoFillTest, ANewNpiAfterAVerificationClearsWhatTheRegistryFilled) {
    verify(ProfileType::generalDentist);
    ApplicationState verified = s();
    run(fill->onNpiStateChanged(ApplicationState{}, verified));
    ASSERT_EQ(fields->firstNameController->get_text(), "Jane");
    ASSERT_TRUE(loop.runUntil([&] { return !s().enhancedLocationData.empty(); }));
    controller->updateProfessionalProfile({.npiNumber = std::string("1234567")});
    const ApplicationState before = verified;
    verified = s();
    run(fill->onNpiStateChanged(before, verified));
    EXPECT_FALSE(s().npiVerified);
    EXPECT_TRUE(s().practiceLocations.empty());
    EXPECT_EQ(s().credentials, "");
    EXPECT_EQ(s().practiceName, "");
    EXPECT_EQ(fields->firstNameController->get_text(), "");
    EXPECT_EQ(fields->lastNameController->get_text(), "");
    EXPECT_EQ(fields->practiceNameController->get_text(), "");
    EXPECT_EQ(fields->practiceLocationController->get_text(), "");
    EXPECT_EQ(fields->phoneController->get_text(), "(734) 555-0100");
}

TEST_F(WizardAutoFillTest, ASchoolWithCityAndStateSetsTheMailingCityAndPracticeLocation) {
    DentalSchoolModel school;
    school.name = "School of Dentistry";
    fill->setLocationFromDentalSchool(school);
    EXPECT_EQ(s().practiceLocation, "");
    school.city = "Ann Arbor";
    school.state = "MI";
    fill->setLocationFromDentalSchool(school);
    EXPECT_EQ(s().city, "Ann Arbor");
    EXPECT_EQ(s().state, "MI");
    EXPECT_EQ(s().practiceLocation, "Ann Arbor, MI");
}

TEST_F(WizardAutoFillTest, TheSchoolOfTheEmailBecomesTheDentalSchoolAndItsPlaceOrTheTeachingSchoolAlone) {
    run(fill->fetchAndUpdateDentalSchoolData("jane@clinic.test"));
    EXPECT_FALSE(s().dentalSchool);
    run(fill->fetchAndUpdateFacultyDentalSchoolData("jane@umich.edu"));
    ASSERT_TRUE(s().facultyDentalSchool);
    EXPECT_EQ(s().facultyDentalSchool->id, "school-umich");
    EXPECT_FALSE(s().dentalSchool);
    EXPECT_EQ(s().practiceLocation, "");
    run(fill->fetchAndUpdateDentalSchoolData("jane@umich.edu", std::string("University of Michigan")));
    ASSERT_TRUE(s().dentalSchool);
    EXPECT_EQ(s().dentalSchool->id, "school-umich");
    EXPECT_EQ(s().city, "Ann Arbor");
    EXPECT_EQ(s().practiceLocation, "Ann Arbor, MI");
}

TEST(WizardFormControllersTest, TwelveEmptyFieldsInTheirOrder) {
    WizardFormControllers fields;
    const auto all = fields.all();
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[0], fields.emailController);
    EXPECT_EQ(all[6], fields.npiController);
    EXPECT_EQ(all[11], fields.stateController);
    for (const auto& f : all) EXPECT_EQ(f->get_text(), "");
}

TEST(WizardFormControllersTest, AnEditReachesTheStateOnceAndTheStateNeverEchoesBack) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    auto controller = platform::notifier(container, applicationControllerProvider);
    WizardFormControllers fields;
    int pushes = 0;
    fields.listen(fields.firstNameController, [&] {
        ++pushes;
        controller->updateBasicInfo({.firstName = text::trim(WizardFormControllers::text(fields.firstNameController))});
    });
    auto sub = platform::listen(container, applicationControllerProvider,
                                [&](const auto*, const ApplicationState& next) { fields.syncFromState(next); });
    fields.firstNameController->set_text("Dana ");
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(controller->state().firstName, "Dana");
    // The trailing blank the applicant is typing stays.
    EXPECT_EQ(fields.firstNameController->get_text(), "Dana ");
    WizardFormControllers::setText(fields.lastNameController, "Reyes");
    controller->updateBasicInfo({.firstName = std::string("Ana"), .lastName = std::string("Reyes")});
    EXPECT_EQ(fields.firstNameController->get_text(), "Ana");
    EXPECT_EQ(pushes, 1);
    // A write that changes nothing tells nobody; one that changes tells once.
    WizardFormControllers::setText(fields.firstNameController, "Ana");
    EXPECT_EQ(pushes, 1);
    WizardFormControllers::setText(fields.firstNameController, "Anna");
    EXPECT_EQ(pushes, 2);
    sub.close();
}

TEST(WizardFormControllersTest, FieldsOutlivingTheirSetTellNoListener) {
    int told = 0;
    Glib::RefPtr<Gtk::EntryBuffer> kept;
    {
        WizardFormControllers fields;
        kept = fields.phoneController;
        fields.listen(kept, [&] { ++told; });
    }
    kept->set_text("555");
    EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace quorvane
