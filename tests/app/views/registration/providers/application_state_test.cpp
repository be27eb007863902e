#include "app/views/registration/providers/application_state.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(ApplicationStateTest, StartsAtTheInitialValues) {
    ApplicationState s;
    EXPECT_EQ(s.currentStep, 0);
    EXPECT_FALSE(s.profileType);
    EXPECT_EQ(s.position, JobPosition::other);
    EXPECT_TRUE(s.facultyIsCurrent);
    EXPECT_TRUE(s.emailAvailable);
    EXPECT_TRUE(s.secondaryEmailAvailable);
    EXPECT_FALSE(s.filteredResidencyPrograms);
    EXPECT_FALSE(s.isSubmitting);
    EXPECT_FALSE(s.applicationSubmitted);
}

TEST(ApplicationStateTest, AnAbsentArgumentKeepsAFieldAndAnExplicitUnsetClearsAClearableOne) {
    ApplicationState s = ApplicationState{}.copyWith(
        {.residencyProgram = ResidencyProgram::aegdHighPointUniversity, .emailError = std::string("Bad")});
    ASSERT_TRUE(s.residencyProgram);
    ASSERT_EQ(s.emailError, "Bad");

    ApplicationState kept = s.copyWith({.firstName = std::string("Jane")});
    EXPECT_EQ(kept.residencyProgram, ResidencyProgram::aegdHighPointUniversity);
    EXPECT_EQ(kept.emailError, "Bad");
    EXPECT_EQ(kept.firstName, "Jane");

    ApplicationState clearedState = s.copyWith({.emailError = cleared<std::string>()});
    EXPECT_FALSE(clearedState.emailError);
    EXPECT_EQ(clearedState.residencyProgram, ResidencyProgram::aegdHighPointUniversity);
    // The original value is never changed.
    EXPECT_EQ(s.emailError, "Bad");
}

TEST(ApplicationStateTest, EveryClearableFieldClears) {
    ApplicationState full;
    full.emailError = "e";
    full.facultyStartDate = platform::DateTime::utc(2020);
    full.facultyEndDate = platform::DateTime::utc(2021);
    full.homeAddress = UserLocationModel{};
    full.npiError = "n";
    full.practiceEnhancementError = "p";
    full.primaryLocationId = "loc";
    full.secondaryEmailError = "s";
    full.submitError = "x";

    ApplicationState kept = full.copyWith({});
    EXPECT_TRUE(kept.emailError && kept.facultyStartDate && kept.facultyEndDate && kept.homeAddress && kept.npiError &&
                kept.practiceEnhancementError && kept.primaryLocationId && kept.secondaryEmailError &&
                kept.submitError);

    ApplicationState c = full.copyWith({
        .facultyStartDate = cleared<platform::DateTime>(),
        .facultyEndDate = cleared<platform::DateTime>(),
        .homeAddress = cleared<UserLocationModel>(),
        .primaryLocationId = cleared<std::string>(),
        .practiceEnhancementError = cleared<std::string>(),
        .emailError = cleared<std::string>(),
        .secondaryEmailError = cleared<std::string>(),
        .npiError = cleared<std::string>(),
        .submitError = cleared<std::string>(),
    });
    EXPECT_FALSE(c.emailError || c.facultyStartDate || c.facultyEndDate || c.homeAddress || c.npiError ||
                 c.practiceEnhancementError || c.primaryLocationId || c.secondaryEmailError || c.submitError);
}

TEST(ApplicationStateTest, AllProgrammesPutTheMainOneFirstAndWorkWithoutIt) {
    ApplicationState s;
    s.additionalResidencyPrograms = {ResidencyProgram::aegdVABirmingham, ResidencyProgram::aegdValleywisePhoenix};
    EXPECT_EQ(s.allResidencyPrograms(), s.additionalResidencyPrograms);
    EXPECT_FALSE(s.isProgramSelected(ResidencyProgram::aegdHighPointUniversity));
    EXPECT_TRUE(s.isProgramSelected(ResidencyProgram::aegdValleywisePhoenix));

    s.residencyProgram = ResidencyProgram::aegdHighPointUniversity;
    const std::vector<ResidencyProgram> all = {ResidencyProgram::aegdHighPointUniversity,
                                               ResidencyProgram::aegdVABirmingham,
                                               ResidencyProgram::aegdValleywisePhoenix};
    EXPECT_EQ(s.allResidencyPrograms(), all);
    EXPECT_TRUE(s.isProgramSelected(ResidencyProgram::aegdHighPointUniversity));
}

TEST(ApplicationStateTest, TheAlreadyRegisteredErrorIsToldByItsExactText) {
    ApplicationState s;
    EXPECT_FALSE(s.submitErrorIsAlreadyRegistered());
    s.submitError = "You already have an account or an application.";
    EXPECT_TRUE(s.submitErrorIsAlreadyRegistered());
    s.submitError = "You already have an account or an application";
    EXPECT_FALSE(s.submitErrorIsAlreadyRegistered());
}

TEST(ApplicationStateTest, TheRouteChoosesATypeOnlyByItsExactName) {
    struct Case {
        const char* value;
        std::optional<ProfileType> type;
    };
    const Case cases[] = {
        {"dentalResident", ProfileType::dentalResident}, {"DentalResident", std::nullopt},
        {"dental_resident", std::nullopt},               {"dentalStudent", ProfileType::dentalStudent},
        {"generalDentist", ProfileType::generalDentist}, {"specialist", ProfileType::specialist},
        {"", std::nullopt},                               {" specialist", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(profileTypeFromRoute(c.value), c.type) << c.value;
}

TEST(ApplicationStateTest, ProfileTypesKeepTheChoosersOrder) {
    ASSERT_EQ(kProfileTypes.size(), 4u);
    EXPECT_EQ(static_cast<int>(kProfileTypes[0]), 0);
    EXPECT_EQ(kProfileTypes[0], ProfileType::dentalStudent);
    EXPECT_EQ(kProfileTypes[1], ProfileType::dentalResident);
    EXPECT_EQ(kProfileTypes[2], ProfileType::generalDentist);
    EXPECT_EQ(kProfileTypes[3], ProfileType::specialist);
}

}  // namespace
}  // namespace quorvane
