#include "app/views/registration/application_wizard/wizard_helpers.h"

#include <gtest/gtest.h>

#include "app/views/registration/application_wizard/wizard_draft.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

TEST(WizardHelpersTest, StudentGraduationYearsNeverOfferAPastYear) {
    struct Case {
        int year;
        std::vector<int> years;
    };
    const Case cases[] = {
        {2024, {2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031}},
        {2026, {2026, 2027, 2028, 2029, 2030, 2031, 2032, 2033}},
        {2029, {2029, 2030, 2031, 2032, 2033, 2034, 2035, 2036}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(generateDentalSchoolYearRange(ProfileType::dentalStudent, c.year), c.years) << c.year;
}

TEST(WizardHelpersTest, OtherTypesAreOfferedFiftyYearsBack) {
    for (std::optional<ProfileType> type : {std::optional<ProfileType>(), std::optional(ProfileType::specialist)}) {
        const std::vector<int> years = generateDentalSchoolYearRange(type, 2026);
        ASSERT_EQ(years.size(), 51u);
        EXPECT_EQ(years.front(), 2026);
        EXPECT_EQ(years.back(), 1976);
    }
}

TEST(WizardHelpersTest, CompletionYears) {
    struct Case {
        std::optional<ProfileType> type;
        std::optional<int> graduated;
        int first;
        int last;
        std::size_t count;
    };
    const Case cases[] = {
        {ProfileType::dentalResident, 2015, 2033, 2026, 8},
        {ProfileType::specialist, 2015, 2026, 2016, 11},
        {ProfileType::dentalResident, std::nullopt, 2033, 2026, 8},
        {ProfileType::generalDentist, std::nullopt, 2026, 1976, 51},
    };
    for (const Case& c : cases) {
        const std::vector<int> years = generateResidencyYearRange(c.type, c.graduated, 2026);
        ASSERT_EQ(years.size(), c.count);
        EXPECT_EQ(years.front(), c.first);
        EXPECT_EQ(years.back(), c.last);
    }
    EXPECT_TRUE(generateResidencyYearRange(ProfileType::specialist, 2026, 2026).empty());
}

TEST(WizardHelpersTest, SchoolShortNames) {
    struct Case {
        const char* name;
        const char* shortName;
    };
    const Case cases[] = {
        {"University of Pennsylvania School of Dental Medicine", "Penn Dental"},
        {"Herman Ostrow School of Dentistry of USC", "USC Dental"},
        {"Harvard School of Dental Medicine", "Harvard Dental"},
        {"Texas A&M College of Dentistry", "TAMU Dental"},
        {"Lakeside College of Dentistry", "Lakeside Dental"},
        {"Lakeside", "Lakeside Dental"},
        {"University of Michigan School of Dentistry", "UMich Dental"},
    };
    for (const Case& c : cases) EXPECT_EQ(wizardSchoolShortName(c.name), c.shortName) << c.name;
}

TEST(WizardHelpersTest, SectionIcons) {
    EXPECT_EQ(wizardSectionIcon("Personal Information"), "person_outline");
    EXPECT_EQ(wizardSectionIcon("Education"), wizardSectionIcon("Faculty Information"));
    EXPECT_EQ(wizardSectionIcon("Location"), "location_on");
    EXPECT_EQ(wizardSectionIcon("Anything else"), "info_outline");
}

TEST(WizardHelpersTest, AMailingAddressWrittenDifferentlyIsTheSamePlace) {
    ApplicationState s;
    EXPECT_FALSE(mailingAddressDiffersFromPractices(s));
    s.primaryMailingAddress = NPIPracticeLocation{.address1 = "12 Main  St.", .city = "Ann Arbor", .state = "MI"};
    EXPECT_TRUE(mailingAddressDiffersFromPractices(s));
    s.practiceLocations = {NPIPracticeLocation{.address1 = "1 Oak St", .city = "Ann Arbor", .state = "MI"}};
    EXPECT_TRUE(mailingAddressDiffersFromPractices(s));
    s.practiceLocations.push_back(NPIPracticeLocation{.address1 = " 12 MAIN ST", .city = "ann arbor", .state = "mi"});
    EXPECT_FALSE(mailingAddressDiffersFromPractices(s));
}

TEST(WizardHelpersTest, TheHomeAddressFromTheMailingAddress) {
    ApplicationState s;
    EXPECT_FALSE(createHomeAddressFromNPIMailing(s));
    s.primaryMailingAddress = NPIPracticeLocation{.address1 = "12 Main St", .city = "Ann Arbor", .state = "MI"};
    const auto home = createHomeAddressFromNPIMailing(s);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->locationType, LocationType::home);
    EXPECT_EQ(home->addressLine1, "12 Main St");
    EXPECT_FALSE(home->addressLine2);
    EXPECT_EQ(home->postalCode, "");
    // The country as the home address form and the practice import write it.
    EXPECT_EQ(home->country, "USA");
    EXPECT_EQ(home->latitude, 0.0);
    EXPECT_FALSE(home->isPrimary || home->isPublic || home->id);
}

TEST(WizardHelpersTest, APersonalEmailIsAskedOfSchoolAddressesInAnyCase) {
    ApplicationState s;
    s.email = "JANE@UNI.EDU";
    EXPECT_FALSE(isSecondaryEmailRequired(s));
    s.isFaculty = true;
    EXPECT_TRUE(isSecondaryEmailRequired(s));
    s.isFaculty = false;
    s.profileType = ProfileType::dentalStudent;
    EXPECT_TRUE(isSecondaryEmailRequired(s));
    s.email = "jane@gmail.com";
    EXPECT_FALSE(isSecondaryEmailRequired(s));
}

TEST(WizardHelpersTest, LocationsForThePrimaryChoice) {
    ApplicationState s;
    EXPECT_FALSE(hasAnyLocationsForPrimarySelection(s));
    s.homeAddress = UserLocationModel{};
    EXPECT_TRUE(hasAnyLocationsForPrimarySelection(s));
}

TEST(WizardHelpersTest, ReviewDateAndReceivedMessage) {
    EXPECT_EQ(formatDateForReview(platform::DateTime::local(2026, 3, 4, 12), "en_US"), "Mar 4, 2026");
    EXPECT_EQ(applicationReceivedMessage(""),
              "We'll review it and email you, usually within 1 business day. Once you're approved, that email has a "
              "link to set your password.");
    EXPECT_EQ(applicationReceivedMessage("jane@clinic.test"),
              "We'll review it and email you at jane@clinic.test, usually within 1 business day. Once you're approved, "
              "that email has a link to set your password.");
}

TEST(WizardDraftTest, InputIsWhatWasTypedNeverTheStepOrType) {
    struct Case {
        const char* name;
        std::function<void(WizardDraft&)> change;
        bool input;
    };
    const Case cases[] = {
        {"nothing", [](WizardDraft&) {}, false},
        {"type and step",
         [](WizardDraft& d) {
             d.step = 2;
             d.profileType = "generalDentist";
         },
         false},
        {"graduation year", [](WizardDraft& d) { d.graduationYear = 2020; }, true},
        {"completion year", [](WizardDraft& d) { d.residencyGraduationYear = 2024; }, true},
        {"email", [](WizardDraft& d) { d.email = "a@b.test"; }, true},
        {"npi", [](WizardDraft& d) { d.npiNumber = "1"; }, true},
        {"years in practice", [](WizardDraft& d) { d.yearsInPractice = "3"; }, true},
    };
    for (const Case& c : cases) {
        WizardDraft d;
        c.change(d);
        EXPECT_EQ(d.hasInput(), c.input) << c.name;
    }
    WizardDraft prefilled;
    prefilled.email = "a@b.test";
    EXPECT_FALSE(prefilled.withoutEmail().hasInput());
}

TEST(WizardDraftTest, EncodedInItsKeyOrderWithNulls) {
    ApplicationState s;
    s.currentStep = 1;
    s.profileType = ProfileType::generalDentist;
    s.email = "a@b.test";
    s.graduationYear = 2020;
    const WizardDraft d = WizardDraft::fromState(s);
    EXPECT_EQ(d.encode(),
              R"({"v":1,"step":1,"profileType":"generalDentist","email":"a@b.test","firstName":"","lastName":"",)"
              R"("preferredFirstName":"","npiNumber":"","graduationYear":2020,"residencyGraduationYear":null,)"
              R"("practiceName":"","yearsInPractice":""})");
    EXPECT_EQ(d, WizardDraft::fromState(s));
    EXPECT_EQ(d.hash(), WizardDraft::fromState(s).hash());
    EXPECT_FALSE(d == d.withoutEmail());
}

TEST(WizardDraftTest, TheProvidedStoreKeepsNothing) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    auto store = platform::read(container, wizardDraftStoreProvider);
    ASSERT_TRUE(store);
    store->save(WizardDraft{.email = "a@b.test"}.encode());
    EXPECT_FALSE(store->load());
    store->clear();
    EXPECT_FALSE(store->load());
}

}  // namespace
}  // namespace quorvane
