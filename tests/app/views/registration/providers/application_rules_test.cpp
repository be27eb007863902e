#include "app/views/registration/providers/application_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane {
namespace {

DentalSchoolModel testSchool() {
    DentalSchoolModel school;
    school.id = "school-1";
    school.name = " University of Michigan School of Dentistry ";
    school.shortName = "UMich";
    school.city = "Ann Arbor";
    school.state = "MI";
    return school;
}

// A state that passes every step of its type.
ApplicationState completeApplication(ProfileType type) {
    ApplicationState s;
    s.profileType = type;
    s.email = "jane@gmail.com";
    s.firstName = "Jane";
    s.lastName = "Smith";
    s.phone = "(555) 123-4567";
    s.termsAccepted = true;
    s.dentalSchool = testSchool();
    s.graduationYear = 2020;
    if (type == ProfileType::dentalStudent) return s;
    s.npiNumber = "1234567893";
    s.npiVerified = true;
    s.residencyProgram = ResidencyProgram::aegdHighPointUniversity;
    s.residencyGraduationYear = 2024;
    return s;
}

using Change = std::function<void(ApplicationState&)>;

struct BlockerCase {
    const char* name;
    ProfileType type;
    int step;
    Change change;
    std::optional<std::string> sentence;
};

TEST(ApplicationRulesTest, EveryBlockerSentenceByTypeAndStep) {
    const auto S = ProfileType::dentalStudent;
    const auto R = ProfileType::dentalResident;
    const auto G = ProfileType::generalDentist;
    const auto P = ProfileType::specialist;
    const BlockerCase cases[] = {
        {"complete student", S, 0, [](ApplicationState&) {}, std::nullopt},
        {"complete resident", R, 0, [](ApplicationState&) {}, std::nullopt},
        {"complete dentist", G, 3, [](ApplicationState&) {}, std::nullopt},
        {"no type", S, 0, [](ApplicationState& s) { s.profileType.reset(); },
         "Choose your professional status to continue."},
        {"no email", G, 0, [](ApplicationState& s) { s.email = "  "; }, "Enter your email address to continue."},
        {"bad email", G, 0, [](ApplicationState& s) { s.email = "jane@"; },
         "Enter a valid email address to continue."},
        {"checking", G, 0, [](ApplicationState& s) { s.isCheckingEmail = true; }, "Checking your email address..."},
        {"email error", G, 0, [](ApplicationState& s) { s.emailError = "This email is already registered"; },
         "This email is already registered"},
        {"not available", G, 0, [](ApplicationState& s) { s.emailAvailable = false; },
         "This email is already registered."},
        {"student first name", S, 0, [](ApplicationState& s) { s.firstName = " "; },
         "Enter your first name to continue."},
        {"student last name", S, 1, [](ApplicationState& s) { s.lastName = ""; }, "Enter your last name to continue."},
        {"student phone", S, 0, [](ApplicationState& s) { s.phone = ""; }, "Enter your phone number to continue."},
        {"student no personal email", S, 0, [](ApplicationState& s) { s.email = "jane@umich.edu"; },
         "Add a personal email address to continue."},
        {"student bad personal email", S, 0,
         [](ApplicationState& s) {
             s.email = "jane@umich.edu";
             s.secondaryEmail = "jane";
         },
         "Enter a valid personal email address to continue."},
        {"student same personal email", S, 0,
         [](ApplicationState& s) {
             s.email = "jane@umich.edu";
             s.secondaryEmail = " JANE@umich.EDU ";
         },
         "Your personal email must be different from your .edu email."},
        {"capital edu asks for a personal email", S, 0, [](ApplicationState& s) { s.email = "JANE@UNI.EDU"; },
         "Add a personal email address to continue."},
        {"student school", S, 0, [](ApplicationState& s) { s.dentalSchool.reset(); },
         "Select your dental school to continue."},
        {"student year", S, 1, [](ApplicationState& s) { s.graduationYear.reset(); },
         "Select your graduation year to continue."},
        {"resident verifying", R, 0,
         [](ApplicationState& s) {
             s.npiVerified = false;
             s.isValidatingNPI = true;
         },
         "Verifying your NPI number..."},
        {"resident unverified", R, 0, [](ApplicationState& s) { s.npiVerified = false; },
         "Verify your NPI number, or tap \"I don't have my NPI\"."},
        {"resident npi error", R, 0,
         [](ApplicationState& s) {
             s.npiVerified = false;
             s.npiError = "NPI not found";
         },
         "NPI not found"},
        {"verified resident needs a first name", R, 0, [](ApplicationState& s) { s.firstName = ""; },
         "Enter your first name to continue."},
        {"verified resident needs a phone", R, 0, [](ApplicationState& s) { s.phone = " "; },
         "Enter your phone number to continue."},
        {"resident skipping needs a last name", R, 0,
         [](ApplicationState& s) {
             s.npiVerified = false;
             s.skipNPI = true;
             s.lastName = "";
         },
         "Enter your last name to continue."},
        {"resident skipping edu", R, 0,
         [](ApplicationState& s) {
             s.npiVerified = false;
             s.skipNPI = true;
             s.email = "jane@umich.edu";
         },
         "Add a personal email address to continue."},
        {"dentist no npi", G, 0, [](ApplicationState& s) { s.npiNumber = " "; }, "Enter your NPI number to continue."},
        {"dentist verifying", P, 0, [](ApplicationState& s) { s.isValidatingNPI = true; },
         "Verifying your NPI number..."},
        {"dentist npi error", G, 0, [](ApplicationState& s) { s.npiError = "Invalid NPI"; }, "Invalid NPI"},
        {"dentist unverified", G, 0, [](ApplicationState& s) { s.npiVerified = false; },
         "Verify your NPI number to continue."},
        {"dentist name", G, 0, [](ApplicationState& s) { s.firstName = ""; }, "Enter your first name to continue."},
        {"dentist edu not faculty", G, 0, [](ApplicationState& s) { s.email = "jane@umich.edu"; }, std::nullopt},
        {"dentist edu faculty", G, 0,
         [](ApplicationState& s) {
             s.email = "jane@umich.edu";
             s.isFaculty = true;
         },
         "Add a personal email address to continue."},
        {"faculty school", G, 0, [](ApplicationState& s) { s.isFaculty = true; },
         "Select your teaching institution to continue."},
        {"faculty title", G, 0,
         [](ApplicationState& s) {
             s.isFaculty = true;
             s.facultyDentalSchool = testSchool();
         },
         "Select your faculty title to continue."},
        {"faculty department", G, 0,
         [](ApplicationState& s) {
             s.isFaculty = true;
             s.facultyDentalSchool = testSchool();
             s.facultyTitle = InviteFacultyTitle::dean;
             s.department = " ";
         },
         "Select your department to continue."},
        {"education school", R, 1, [](ApplicationState& s) { s.dentalSchool.reset(); },
         "Select your dental school to continue."},
        {"education year", G, 1, [](ApplicationState& s) { s.graduationYear.reset(); },
         "Select your dental school graduation year to continue."},
        {"education programme", P, 1, [](ApplicationState& s) { s.residencyProgram.reset(); },
         "Select your residency program to continue."},
        {"education programme year", R, 1, [](ApplicationState& s) { s.residencyGraduationYear.reset(); },
         "Select your residency graduation year to continue."},
        {"general dentist needs no programme", G, 1, [](ApplicationState& s) { s.residencyProgram.reset(); },
         std::nullopt},
        {"practice name alone", G, 2, [](ApplicationState& s) { s.practiceName = "Smile"; },
         "Complete the practice name, location and years in practice, or clear them to skip."},
        {"practice all three", G, 2,
         [](ApplicationState& s) {
             s.practiceName = "Smile";
             s.practiceLocation = "Ann Arbor, MI";
             s.yearsInPractice = "5";
         },
         std::nullopt},
        {"practice from the registry", P, 2,
         [](ApplicationState& s) {
             s.practiceName = "Smile";
             s.practiceLocations = {NPIPracticeLocation{}};
         },
         std::nullopt},
        {"review terms", S, 2, [](ApplicationState& s) { s.termsAccepted = false; },
         "Agree to the Terms of Service and Privacy Policy to continue."},
        {"review profile first", R, 2,
         [](ApplicationState& s) {
             s.firstName = "";
             s.dentalSchool.reset();
         },
         "Enter your first name to continue."},
        {"review education", R, 2, [](ApplicationState& s) { s.residencyProgram.reset(); },
         "Select your residency program to continue."},
        {"review practice", G, 3, [](ApplicationState& s) { s.yearsInPractice = "4"; },
         "Complete the practice name, location and years in practice, or clear them to skip."},
        {"student review no education check", S, 2, [](ApplicationState&) {}, std::nullopt},
        {"a step past the review", S, 3, [](ApplicationState&) {}, "Please complete all required fields"},
        {"a negative step", G, -1, [](ApplicationState&) {}, "Please complete all required fields"},
    };
    for (const BlockerCase& c : cases) {
        ApplicationState s = completeApplication(c.type);
        s.currentStep = c.step;
        c.change(s);
        EXPECT_EQ(ApplicationRules::currentStepBlocker(s), c.sentence) << c.name;
        EXPECT_EQ(ApplicationRules::validateCurrentStep(s), !c.sentence.has_value()) << c.name;
    }
}

TEST(ApplicationRulesTest, TheEduRuleReadsTheDomainInAnyCase) {
    struct Case {
        const char* email;
        bool edu;
    };
    const Case cases[] = {{"jane@uni.edu", true}, {"JANE@UNI.EDU", true}, {" jane@uni.Edu ", true},
                          {"jane@gmail.com", false}, {"jane@edu.com", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(ApplicationRules::isEduEmail(c.email), c.edu) << c.email;

    ApplicationState s = completeApplication(ProfileType::dentalResident);
    s.email = "JANE@UNI.EDU";
    EXPECT_TRUE(ApplicationRules::isSecondaryEmailRequired(s));
    s.profileType = ProfileType::generalDentist;
    EXPECT_FALSE(ApplicationRules::isSecondaryEmailRequired(s));
    s.isFaculty = true;
    EXPECT_TRUE(ApplicationRules::isSecondaryEmailRequired(s));
}

TEST(ApplicationRulesTest, AllStepsAskTheTermsAndEveryStepOfTheType) {
    for (ProfileType type : kProfileTypes) {
        ApplicationState s = completeApplication(type);
        EXPECT_TRUE(ApplicationRules::validateAllSteps(s)) << profileTypeName(type);
        s.termsAccepted = false;
        EXPECT_FALSE(ApplicationRules::validateAllSteps(s)) << profileTypeName(type);
    }
    ApplicationState student = completeApplication(ProfileType::dentalStudent);
    student.residencyProgram.reset();
    EXPECT_TRUE(ApplicationRules::validateAllSteps(student));
    ApplicationState resident = completeApplication(ProfileType::dentalResident);
    resident.practiceName = "Smile";
    EXPECT_TRUE(ApplicationRules::validateAllSteps(resident));
    ApplicationState dentist = completeApplication(ProfileType::generalDentist);
    dentist.practiceName = "Smile";
    EXPECT_FALSE(ApplicationRules::validateAllSteps(dentist));
}

TEST(ApplicationRulesTest, RefusalSentences) {
    struct Case {
        bool duplicate;
        std::optional<std::string> message;
        std::string sentence;
    };
    const Case cases[] = {
        {true, "Anything", "You already have an account or an application."},
        {false, "This email ALREADY EXISTS here", "You already have an account or an application."},
        {false, "user already has an account", "You already have an account or an application."},
        {false, "  Already Applied  ", "You already have an account or an application."},
        {false, "  Your phone number looks incomplete.  ", "Your phone number looks incomplete."},
        {false, "   ", "Couldn't submit your application. Please try again."},
        {false, std::nullopt, "Couldn't submit your application. Please try again."},
        {false, "TypeError: undefined is not a function", "Couldn't submit your application. Please try again."},
    };
    for (const Case& c : cases) {
        WaitlistApplicationResponse r;
        r.alreadyRegistered = c.duplicate;
        r.message = c.message;
        EXPECT_EQ(ApplicationRules::submitFailureMessage(r), c.sentence) << c.message.value_or("(none)");
    }
}

std::vector<std::string> keysOf(const nlohmann::ordered_json& body) {
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(ApplicationRulesTest, TheBodyOfAStudentKeepsTheWiresOrderAndLeavesOutWhatIsEmpty) {
    ApplicationState s = completeApplication(ProfileType::dentalStudent);
    s.email = " jane@umich.edu ";
    s.position = JobPosition::dentalStudent;
    s.secondaryEmail = "jane@gmail.com";
    s.selectedInterests = {DentalInterest::endodontics, DentalInterest::orthodontics};
    const auto body = WaitlistService::applicationBody(ApplicationRules::applicationForm(s, ""), std::nullopt);
    const std::vector<std::string> keys = {"email", "firstName", "lastName", "phone", "profileType", "position",
                                           "npiNumber", "termsAccepted", "practiceOwner", "associate",
                                           "programDirector", "researcher", "facultyMember", "isFaculty",
                                           "secondaryEmail", "dentalSchoolId", "dentalSchoolName", "graduationYear",
                                           "selectedInterests", "homeAddressFromNPI"};
    EXPECT_EQ(keysOf(body), keys);
    EXPECT_EQ(body["email"], "jane@umich.edu");
    EXPECT_EQ(body["profileType"], profileTypeLabel(ProfileType::dentalStudent));
    EXPECT_EQ(body["position"], std::string(JobPosition(JobPosition::dentalStudent).label()));
    EXPECT_EQ(body["dentalSchoolName"], "University of Michigan School of Dentistry");
    EXPECT_EQ(body["selectedInterests"], nlohmann::ordered_json({"endodontics", "orthodontics"}));
}

TEST(ApplicationRulesTest, TheBodyOfAPractisingFacultyDentistWithAReferralCode) {
    ApplicationState s = completeApplication(ProfileType::specialist);
    s.isFaculty = true;
    s.facultyDentalSchool = testSchool();
    s.facultyTitle = InviteFacultyTitle::dean;
    s.department = "Endodontics";
    s.facultyStartDate = platform::DateTime::utc(2019, 9, 1);
    s.additionalResidencyPrograms = {ResidencyProgram::aegdVABirmingham};
    s.additionalResidencyGraduationYears = {{ResidencyProgram::aegdVABirmingham, 2025}};
    s.primaryMailingAddress = NPIPracticeLocation{.address1 = "1 Main St", .city = "Ann Arbor", .state = "MI"};
    s.practiceLocations = {NPIPracticeLocation{.address1 = "2 Oak St", .isPrimary = true}};
    s.selectedPracticeLocationIndices = {0};
    s.locationRoleAssignments = {{0, PracticeRelationType::pastEmployee}};
    s.locationStartDates = {{0, std::nullopt}};
    s.primaryLocationId = "loc-1";
    const auto body = WaitlistService::applicationBody(ApplicationRules::applicationForm(s, "photo-9"),
                                                       std::optional<std::string>("REF123"));
    const std::vector<std::string> keys = {
        "referralCode", "email", "firstName", "lastName", "phone", "profileType", "position", "npiNumber",
        "termsAccepted", "practiceOwner", "associate", "programDirector", "researcher", "facultyMember", "isFaculty",
        "facultyDentalSchool", "facultyTitle", "department", "facultyIsPrimary", "facultyStartDate",
        "facultyIsCurrent", "dentalSchoolId", "dentalSchoolName", "graduationYear", "residencyProgram",
        "residencyGraduationYear", "additionalResidencyPrograms", "additionalResidencyGraduationYears",
        "primaryMailingAddress", "practiceLocations", "profilePhotoId", "selectedPracticeLocationIndices",
        "locationRoleAssignments", "locationStartDates", "homeAddressFromNPI", "primaryLocationId"};
    EXPECT_EQ(keysOf(body), keys);
    EXPECT_EQ(keysOf(body["facultyDentalSchool"]),
              (std::vector<std::string>{"id", "name", "shortName", "city", "state", "country"}));
    EXPECT_EQ(body["facultyTitle"], "dean");
    EXPECT_EQ(body["residencyProgram"], "aegdHighPointUniversity");
    EXPECT_EQ(body["additionalResidencyGraduationYears"]["aegdVABirmingham"], 2025);
    EXPECT_EQ(keysOf(body["primaryMailingAddress"]),
              (std::vector<std::string>{"address1", "address2", "city", "state", "postalCode", "phone",
                                        "addressPurpose"}));
    EXPECT_EQ(keysOf(body["practiceLocations"][0]),
              (std::vector<std::string>{"address1", "address2", "city", "state", "postalCode", "phone", "isPrimary",
                                        "addressPurpose"}));
    EXPECT_EQ(body["locationRoleAssignments"]["0"], "pastEmployee");
    EXPECT_TRUE(body["locationStartDates"]["0"].is_null());
    EXPECT_EQ(body["facultyStartDate"], platform::DateTime::utc(2019, 9, 1).toIso8601());
}

}  // namespace
}  // namespace quorvane
