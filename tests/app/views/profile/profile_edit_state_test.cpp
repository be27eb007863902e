// The edit-profile page's rules without its widgets: the profile fields of
// an update (order, string flags and years, nulls, the placeholders, the
// picked school and the basis), when there is anything to save, and when a
// save only reloads the locations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/views/profile/view/profile_edit_state.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

UserModel savedMember() {
    UserModel u;
    u.id = "u1";
    u.firstName = "Dana";
    u.lastName = "Reyes";
    u.bio = "Hello";
    u.phone = "555";
    u.npi = "1234567893";
    u.jobPos = "generalDentist";
    u.dentalSchool = "Old School";
    u.dentalSchoolId = "s1";
    u.graduationYear = 2010;
    u.practiceOwner = true;
    u.associate = false;
    u.programDirector = false;
    u.researcher = false;
    u.facultyMember = false;
    return u;
}

ProfileEditState stateOf(const UserModel& u) {
    ProfileEditState s;
    s.initializeWithUser(u);
    return s;
}

std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace

TEST(ProfileMetadataPayload, KeysInOrderWithStringFlagsAndNulls) {
    ProfileMetadataInputs in;
    in.bio = "  New bio ";
    in.preferredFirstName = " Dee ";
    in.npi = " ";
    in.position = "generalDentist";
    in.isPracticeOwner = true;
    in.residencyYearsBasis = "latest";
    in.displaySpecialtyChanged = true;
    in.secondarySpecialties = std::vector<JobPosition>{JobPosition::orthodontist, JobPosition::endodontist};
    in.practiceNameSuggestion = "  Smile Care ";
    in.dentalSchoolPicked = true;
    in.pickedDentalSchool = DentalSchoolModel{.id = "s2", .name = "New School"};
    in.graduationYearPicked = true;
    in.pickedGraduationYear = 2015;
    in.residencyProgram = "aegd";
    in.residencyGraduationYear = 2016;
    in.secondaryEmail = "  ";
    const Json p = buildProfileMetadataPayload(in);
    EXPECT_EQ(keysOf(p),
              (std::vector<std::string>{"bio", "preferredFirstName", "npi", "position", "isPracticeOwner", "isAssociate",
                                        "isProgramDirector", "isResearcher", "isFacultyMember", "residencyYearsBasis",
                                        "displaySpecialty", "secondarySpecialties", "practiceName", "dentalSchoolId",
                                        "dentalSchool", "graduationYear", "residencyProgram", "residencyGraduationYear",
                                        "additionalResidencyProgram", "additionalResidencyGraduationYear",
                                        "secondaryEmail", "interests"}));
    EXPECT_EQ(p["bio"], "New bio");
    EXPECT_EQ(p["preferredFirstName"], "Dee");
    EXPECT_TRUE(p["npi"].is_null());
    EXPECT_EQ(p["isPracticeOwner"], "true");
    EXPECT_EQ(p["isAssociate"], "false");
    EXPECT_TRUE(p["displaySpecialty"].is_null());
    EXPECT_EQ(p["secondarySpecialties"], Json::array({"orthodontist", "endodontist"}));
    EXPECT_EQ(p["practiceName"], "Smile Care");
    EXPECT_EQ(p["dentalSchoolId"], "s2");
    EXPECT_EQ(p["dentalSchool"], "New School");
    EXPECT_EQ(p["graduationYear"], "2015");
    EXPECT_EQ(p["residencyGraduationYear"], "2016");
    EXPECT_TRUE(p["additionalResidencyProgram"].is_null());
    EXPECT_TRUE(p["additionalResidencyGraduationYear"].is_null());
    EXPECT_TRUE(p["secondaryEmail"].is_null());
    EXPECT_TRUE(p["interests"].is_null());
}

TEST(ProfileMetadataPayload, OptionalKeysAndPlaceholders) {
    struct Case {
        const char* name;
        std::function<void(ProfileMetadataInputs&)> set;
        std::function<void(const Json&)> check;
    };
    const std::vector<Case> cases = {
        {"npi placeholder", [](auto& in) { in.npi = "NPI Number"; }, [](const Json& p) { EXPECT_TRUE(p["npi"].is_null()); }},
        {"npi trimmed", [](auto& in) { in.npi = " 1234567893 "; }, [](const Json& p) { EXPECT_EQ(p["npi"], "1234567893"); }},
        {"school placeholder", [](auto& in) { in.dentalSchoolText = "Dental School"; },
         [](const Json& p) {
             EXPECT_TRUE(p["dentalSchool"].is_null());
             EXPECT_FALSE(p.contains("dentalSchoolId"));
         }},
        {"school text kept", [](auto& in) { in.dentalSchoolText = " Old School "; },
         [](const Json& p) { EXPECT_EQ(p["dentalSchool"], "Old School"); }},
        {"picked none", [](auto& in) { in.dentalSchoolPicked = true; in.dentalSchoolText = "Old"; },
         [](const Json& p) {
             EXPECT_TRUE(p["dentalSchoolId"].is_null());
             EXPECT_TRUE(p["dentalSchool"].is_null());
         }},
        {"no basis, no specialty keys", [](auto&) {},
         [](const Json& p) {
             for (const char* k : {"residencyYearsBasis", "displaySpecialty", "secondarySpecialties", "practiceName",
                                   "dentalSchoolId", "graduationYear"})
                 EXPECT_FALSE(p.contains(k)) << k;
         }},
        {"blank practice name", [](auto& in) { in.practiceNameSuggestion = "  "; },
         [](const Json& p) { EXPECT_FALSE(p.contains("practiceName")); }},
        {"display specialty set", [](auto& in) { in.displaySpecialtyChanged = true; in.displaySpecialty = JobPosition::periodontist; },
         [](const Json& p) { EXPECT_EQ(p["displaySpecialty"], "periodontist"); }},
        {"picked year none", [](auto& in) { in.graduationYearPicked = true; },
         [](const Json& p) { EXPECT_TRUE(p["graduationYear"].is_null()); }},
        {"interests", [](auto& in) { in.interests = {"orthodontics", "implants"}; },
         [](const Json& p) { EXPECT_EQ(p["interests"], Json::array({"orthodontics", "implants"})); }},
        {"email trimmed", [](auto& in) { in.secondaryEmail = " a@b.test "; },
         [](const Json& p) { EXPECT_EQ(p["secondaryEmail"], "a@b.test"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileMetadataInputs in;
        c.set(in);
        c.check(buildProfileMetadataPayload(in));
    }
}

TEST(ProfileEditState, UntouchedPageHasNothingToSaveAndSendsTheSavedTexts) {
    UserModel u = savedMember();
    u.jobPos = "Clinic coordinator";           // free text: parses to other
    u.residencyProgram = "someFutureProgram";  // unknown to this client
    u.residencyGraduationYear = 2012;
    u.interests = std::vector<std::string>{"orthodontics", "teledentistry"};
    ProfileEditState s = stateOf(u);
    EXPECT_FALSE(s.hasChanges());
    s.texts.bio = "Changed";
    EXPECT_TRUE(s.onTextChanged());
    const Json p = buildProfileMetadataPayload(s.metadataInputs());
    EXPECT_EQ(p["position"], "Clinic coordinator");
    EXPECT_EQ(p["residencyProgram"], "someFutureProgram");
    EXPECT_EQ(p["residencyGraduationYear"], "2012");
    EXPECT_EQ(p["interests"], Json::array({"orthodontics", "teledentistry"}));
    EXPECT_EQ(p["isPracticeOwner"], "true");
    EXPECT_EQ(p["bio"], "Changed");
    EXPECT_EQ(p["dentalSchool"], "Old School");
    EXPECT_FALSE(p.contains("residencyYearsBasis"));
}

TEST(ProfileEditState, ChangedPositionGoesOutByName) {
    UserModel u = savedMember();
    u.jobPos = "Clinic coordinator";
    ProfileEditState s = stateOf(u);
    s.selectedPosition = JobPosition::orthodontist;
    EXPECT_TRUE(s.hasChanges());
    EXPECT_EQ(buildProfileMetadataPayload(s.metadataInputs())["position"], "orthodontist");
}

TEST(ProfileEditState, TheElevenRulesOfHasChanges) {
    struct Case {
        const char* name;
        std::function<void(ProfileEditState&)> edit;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](auto&) {}, false},
        {"dirty", [](auto& s) { s.isDirty = true; }, true},
        {"photo", [](auto& s) { s.photoPending = true; }, true},
        {"position", [](auto& s) { s.selectedPosition = JobPosition::endodontist; }, true},
        {"role flag", [](auto& s) { s.isResearcher = true; }, true},
        {"locations", [](auto& s) { s.locationsChanged = true; }, true},
        {"other school", [](auto& s) { s.pickDentalSchool(DentalSchoolModel{.id = "s2", .name = "B"}); }, true},
        {"saved school picked", [](auto& s) { s.pickDentalSchool(DentalSchoolModel{.id = "s1", .name = "A"}); }, false},
        {"other year", [](auto& s) { s.pickGraduationYear(2011); }, true},
        {"saved year", [](auto& s) { s.pickGraduationYear(2010); }, false},
        {"residency", [](auto& s) { s.residencyProgram = ResidencyProgram::fromJson("aegd"); }, true},
        {"residency year", [](auto& s) { s.residencyGraduationYear = 2014; }, true},
        {"additional residency", [](auto& s) { s.additionalResidencyProgram = ResidencyProgram::fromJson("gpr"); }, true},
        {"secondary email", [](auto& s) { s.texts.secondaryEmail = "x@y.test"; }, true},
        {"secondary email blank", [](auto& s) { s.texts.secondaryEmail = "   "; }, false},
        {"interests", [](auto& s) { s.selectedInterests = {"orthodontics"}; }, true},
        {"basis", [](auto& s) { s.residencyYearsBasis = "primary"; }, true},
        {"display specialty", [](auto& s) { s.displaySpecialty = JobPosition::periodontist; }, true},
        {"secondary specialties", [](auto& s) { s.secondarySpecialties = {JobPosition::orthodontist}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileEditState s = stateOf(savedMember());
        c.edit(s);
        EXPECT_EQ(s.hasChanges(), c.expected);
    }
    ProfileEditState none;
    none.isDirty = true;
    EXPECT_FALSE(none.hasChanges()) << "no saved profile yet";
}

TEST(ProfileEditState, RevertedTextStaysDirtyAndFillingIsNoEdit) {
    ProfileEditState s = stateOf(savedMember());
    EXPECT_FALSE(s.onTextChanged());
    EXPECT_FALSE(s.hasChanges());
    s.texts.firstName = "Danaa";
    EXPECT_TRUE(s.onTextChanged());
    s.texts.firstName = "Dana";
    s.onTextChanged();
    EXPECT_TRUE(s.hasChanges()) << "only a save clears the edit";
    s.markSaved();
    EXPECT_FALSE(s.hasChanges());
}

TEST(ProfileEditState, ReorderedSpecialtiesAreNoChangeAndTheBasisSendsLatest) {
    UserModel u = savedMember();
    u.secondarySpecialties = {SpecialtyClaim{.specialty = JobPosition::orthodontist},
                              SpecialtyClaim{.specialty = JobPosition::endodontist}};
    u.residencyYearsBasis = "primary";
    u.displaySpecialty = JobPosition::periodontist;
    u.displaySpecialtySource = "self";
    ProfileEditState s = stateOf(u);
    s.secondarySpecialties = {JobPosition::endodontist, JobPosition::orthodontist};
    EXPECT_FALSE(s.hasChanges());
    s.residencyYearsBasis.reset();
    s.chooseDisplaySpecialty(JobPosition::periodontist);
    const Json p = buildProfileMetadataPayload(s.metadataInputs());
    EXPECT_EQ(p["residencyYearsBasis"], "latest");
    EXPECT_FALSE(p.contains("displaySpecialty")) << "set back to the saved one";
    EXPECT_FALSE(p.contains("secondarySpecialties"));
    s.chooseDisplaySpecialty(std::nullopt);
    EXPECT_TRUE(buildProfileMetadataPayload(s.metadataInputs())["displaySpecialty"].is_null());
}

TEST(ProfileEditState, ChoosingTheShownSpecialtyDropsItFromTheFurtherOnes) {
    ProfileEditState s = stateOf(savedMember());
    s.secondarySpecialties = {JobPosition::orthodontist, JobPosition::endodontist};
    s.chooseDisplaySpecialty(JobPosition::orthodontist);
    EXPECT_EQ(s.secondarySpecialties, std::vector<JobPosition>{JobPosition::endodontist});
}

TEST(ProfileEditState, PickingTheSavedSchoolAgainUndoesTheOtherPick) {
    ProfileEditState s = stateOf(savedMember());
    s.pickDentalSchool(DentalSchoolModel{.id = "s2", .name = "New School"});
    EXPECT_EQ(buildProfileMetadataPayload(s.metadataInputs())["dentalSchoolId"], "s2");
    s.pickDentalSchool(DentalSchoolModel{.id = "s1", .name = "Old School"});
    const Json p = buildProfileMetadataPayload(s.metadataInputs());
    EXPECT_FALSE(p.contains("dentalSchoolId"));
    EXPECT_EQ(p["dentalSchool"], "Old School");
    s.pickGraduationYear(2012);
    s.pickGraduationYear(2010);
    EXPECT_FALSE(buildProfileMetadataPayload(s.metadataInputs()).contains("graduationYear"));
}

TEST(ProfileEditState, LocationOnlyFinish) {
    struct Case {
        const char* name;
        std::function<void(ProfileEditState&, UserModel&)> edit;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"locations only", [](auto&, auto&) {}, true},
        {"not changed", [](auto& s, auto&) { s.locationsChanged = false; }, false},
        {"dirty too", [](auto& s, auto&) { s.isDirty = true; }, false},
        {"photo too", [](auto& s, auto&) { s.photoPending = true; }, false},
        {"flag missing on the member", [](auto&, auto& m) { m.researcher.reset(); }, false},
        {"position differs from the newer member", [](auto&, auto& m) { m.jobPos = "orthodontist"; }, false},
        {"secondary specialties", [](auto& s, auto&) { s.secondarySpecialties = {JobPosition::orthodontist}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserModel member = savedMember();
        ProfileEditState s = stateOf(member);
        s.locationsChanged = true;
        c.edit(s, member);
        EXPECT_EQ(s.locationOnlyFinish(member), c.expected);
    }
}

TEST(ProfileEditState, ThePhoneFieldKeepsAPhoneNumbersCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"+1 (734) 555-0100", "+1 (734) 555-0100"},
        {"734.555.0100", "7345550100"},
        {"call 734 555 0100 ext 2", " 734 555 0100  2"},
        {"\xef\xbc\x97\x33\x34", "34"},  // a full-width digit is not one of them
        {"", ""},
    };
    for (const auto& [typed, kept] : cases) EXPECT_EQ(phoneFieldCharacters(typed), kept) << typed;
}
