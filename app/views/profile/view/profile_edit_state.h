#pragma once
// What the edit-profile page keeps while the member edits: the texts of its
// eight fields, the choices of the Profile and Education tabs, the flags of
// the saved profile, and the rules that decide whether there is anything to
// save, whether a save only needs the locations reloaded, and what the
// profile update carries. Free of widgets so that the page and its tests
// share one set of rules.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"
#include "app/models/user/user_model.h"

namespace quorvane {

inline constexpr const char* kNpiPlaceholderText = "NPI Number";
inline constexpr const char* kDentalSchoolPlaceholderText = "Dental School";

// The values the profile fields of an update are built from; texts are as
// typed (the builder trims them).
struct ProfileMetadataInputs {
    std::string bio;
    std::string preferredFirstName;
    std::string npi;
    // The wire text of the position.
    std::string position = "other";
    bool isPracticeOwner = false;
    bool isAssociate = false;
    bool isProgramDirector = false;
    bool isResearcher = false;
    bool isFacultyMember = false;
    std::optional<std::string> residencyYearsBasis;
    bool displaySpecialtyChanged = false;
    std::optional<JobPosition> displaySpecialty;
    std::optional<std::vector<JobPosition>> secondarySpecialties;
    std::optional<std::string> practiceNameSuggestion;
    bool dentalSchoolPicked = false;
    std::optional<DentalSchoolModel> pickedDentalSchool;
    std::string dentalSchoolText;
    bool graduationYearPicked = false;
    std::optional<std::int64_t> pickedGraduationYear;
    // Wire texts of the programmes.
    std::optional<std::string> residencyProgram;
    std::optional<std::int64_t> residencyGraduationYear;
    std::optional<std::string> additionalResidencyProgram;
    std::optional<std::int64_t> additionalResidencyGraduationYear;
    std::string secondaryEmail;
    // Wire texts of the interests.
    std::vector<std::string> interests;
};

// The profile fields of an update, keys in the order the server reads them.
nlohmann::ordered_json buildProfileMetadataPayload(const ProfileMetadataInputs& in);

// Equal as multisets: order does not matter, duplicates do.
bool profileListsEqual(std::vector<std::string> a, std::vector<std::string> b);
// What the phone field takes of typed or pasted text: digits, "+", "-",
// spaces and parentheses.
std::string phoneFieldCharacters(std::string_view text);

class ProfileEditState {
public:
    struct Texts {
        std::string firstName, lastName, preferredFirstName, bio, phone, npi, dentalSchool, secondaryEmail;
    };

    // Fills the state from the saved profile; does nothing after the first time.
    void initializeWithUser(const UserModel& user);
    bool initialized() const { return saved_.has_value(); }
    const std::optional<UserModel>& saved() const { return saved_; }

    // A field's text changed; sets the dirty flag when a text differs from
    // the saved one. Returns whether the flag turned on.
    bool onTextChanged();

    bool hasChanges() const;
    // The save only reloads the locations when this holds for `member`, the
    // signed-in member as last built.
    bool locationOnlyFinish(const UserModel& member) const;
    ProfileMetadataInputs metadataInputs() const;
    // After a successful save.
    void markSaved();

    // Choices of the tabs.
    void pickDentalSchool(const DentalSchoolModel& school);
    void pickGraduationYear(std::int64_t year);
    void setResidency(std::optional<ResidencyProgram> program);
    void setResidencyYear(std::optional<std::int64_t> year);
    void setAdditionalResidency(std::optional<ResidencyProgram> program);
    void setAdditionalResidencyYear(std::optional<std::int64_t> year);
    void removeAdditionalResidency();
    void setResidencyYearsBasis(std::optional<std::string> basis);
    void setInterests(std::vector<std::string> names);
    // Sets the shown specialty and drops the new primary from the further ones.
    void chooseDisplaySpecialty(std::optional<JobPosition> specialty);
    std::optional<JobPosition> npiDefaultSpecialty() const;
    // "Expected" for a dental student's saved profile, else "Year".
    std::string graduationYearLabel() const;
    bool npiSectionShown() const;
    bool specialtiesShown() const;
    bool displaySpecialtyChanged() const;
    bool secondarySpecialtiesChanged() const;
    std::optional<JobPosition> originalDisplaySpecialty() const;
    std::vector<JobPosition> originalSecondarySpecialties() const;
    // The saved position, parsed.
    JobPosition savedPosition() const;
    std::optional<ResidencyProgram> savedResidency() const;
    std::optional<ResidencyProgram> savedAdditionalResidency() const;

    Texts texts;
    bool isDirty = false;
    bool photoPending = false;
    JobPosition selectedPosition = JobPosition::other;
    std::optional<JobPosition> displaySpecialty;
    std::vector<JobPosition> secondarySpecialties;
    bool isPracticeOwner = false, isAssociate = false, isProgramDirector = false, isResearcher = false,
         isFacultyMember = false;
    bool locationsChanged = false;
    std::optional<std::string> practiceNameSuggestion;
    std::optional<DentalSchoolModel> pickedDentalSchool;
    bool dentalSchoolPicked = false;
    std::optional<std::int64_t> pickedGraduationYear;
    bool graduationYearPicked = false;
    std::optional<ResidencyProgram> residencyProgram;
    std::optional<std::int64_t> residencyGraduationYear;
    std::optional<ResidencyProgram> additionalResidencyProgram;
    std::optional<std::int64_t> additionalResidencyGraduationYear;
    std::optional<std::string> residencyYearsBasis;
    std::vector<std::string> selectedInterests;

private:
    std::optional<UserModel> saved_;
};

}  // namespace quorvane
