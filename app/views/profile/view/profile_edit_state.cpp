#include "app/views/profile/view/profile_edit_state.h"

#include <algorithm>
#include <utility>

#include "app/models/enums/dental_interest.h"
#include "app/views/profile/widgets/specialty_picker.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(first, last - first + 1);
}

Json textOrNull(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

Json yearOrNull(const std::optional<std::int64_t>& y) { return y ? Json(std::to_string(*y)) : Json(nullptr); }

const char* flag(bool on) { return on ? "true" : "false"; }

std::vector<std::string> positionNames(const std::vector<JobPosition>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (JobPosition p : list) out.emplace_back(p.name());
    return out;
}

// The wire text of a programme: what the profile holds when the member kept
// it, so an unknown programme is not sent back as "other".
std::optional<std::string> programText(const std::optional<ResidencyProgram>& program,
                                       const std::optional<ResidencyProgram>& savedParsed,
                                       const std::optional<std::string>& savedText) {
    if (!program) return std::nullopt;
    if (savedParsed && *savedParsed == *program && savedText) return *savedText;
    return std::string(program->name());
}

}  // namespace

Json buildProfileMetadataPayload(const ProfileMetadataInputs& in) {
    Json out = Json::object();
    out["bio"] = trimmed(in.bio);
    out["preferredFirstName"] = trimmed(in.preferredFirstName);
    const std::string npi = trimmed(in.npi);
    out["npi"] = npi.empty() || npi == kNpiPlaceholderText ? Json(nullptr) : Json(npi);
    out["position"] = in.position;
    out["isPracticeOwner"] = flag(in.isPracticeOwner);
    out["isAssociate"] = flag(in.isAssociate);
    out["isProgramDirector"] = flag(in.isProgramDirector);
    out["isResearcher"] = flag(in.isResearcher);
    out["isFacultyMember"] = flag(in.isFacultyMember);
    if (in.residencyYearsBasis) out["residencyYearsBasis"] = *in.residencyYearsBasis;
    if (in.displaySpecialtyChanged)
        out["displaySpecialty"] = in.displaySpecialty ? Json(std::string(in.displaySpecialty->name())) : Json(nullptr);
    if (in.secondarySpecialties) out["secondarySpecialties"] = positionNames(*in.secondarySpecialties);
    if (in.practiceNameSuggestion) {
        const std::string name = trimmed(*in.practiceNameSuggestion);
        if (!name.empty()) out["practiceName"] = name;
    }
    if (in.dentalSchoolPicked) {
        out["dentalSchoolId"] = in.pickedDentalSchool ? Json(in.pickedDentalSchool->id) : Json(nullptr);
        out["dentalSchool"] = in.pickedDentalSchool ? Json(in.pickedDentalSchool->name) : Json(nullptr);
    } else {
        const std::string school = trimmed(in.dentalSchoolText);
        out["dentalSchool"] = school.empty() || school == kDentalSchoolPlaceholderText ? Json(nullptr) : Json(school);
    }
    if (in.graduationYearPicked) out["graduationYear"] = yearOrNull(in.pickedGraduationYear);
    out["residencyProgram"] = textOrNull(in.residencyProgram);
    out["residencyGraduationYear"] = yearOrNull(in.residencyGraduationYear);
    out["additionalResidencyProgram"] = textOrNull(in.additionalResidencyProgram);
    out["additionalResidencyGraduationYear"] = yearOrNull(in.additionalResidencyGraduationYear);
    const std::string email = trimmed(in.secondaryEmail);
    out["secondaryEmail"] = email.empty() ? Json(nullptr) : Json(email);
    out["interests"] = in.interests.empty() ? Json(nullptr) : Json(in.interests);
    return out;
}

bool profileListsEqual(std::vector<std::string> a, std::vector<std::string> b) {
    if (a.size() != b.size()) return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

void ProfileEditState::initializeWithUser(const UserModel& user) {
    if (saved_) return;
    saved_ = user;
    texts = Texts{user.firstName.value_or(""),
                  user.lastName.value_or(""),
                  user.preferredFirstName.value_or(""),
                  user.bio.value_or(""),
                  user.phone.value_or(""),
                  user.npi.value_or(""),
                  user.dentalSchool.value_or(""),
                  user.secondaryEmail.value_or("")};
    selectedPosition = savedPosition();
    displaySpecialty = originalDisplaySpecialty();
    secondarySpecialties = originalSecondarySpecialties();
    isPracticeOwner = user.practiceOwner.value_or(false);
    isAssociate = user.associate.value_or(false);
    isProgramDirector = user.programDirector.value_or(false);
    isResearcher = user.researcher.value_or(false);
    isFacultyMember = user.facultyMember.value_or(false);
    if (user.residencyProgram) {
        residencyProgram = savedResidency();
        residencyGraduationYear = user.residencyGraduationYear;
    }
    if (user.additionalResidencyProgram && !user.additionalResidencyProgram->empty()) {
        additionalResidencyProgram = savedAdditionalResidency();
        additionalResidencyGraduationYear = user.additionalResidencyGraduationYear;
    }
    residencyYearsBasis = user.residencyYearsBasis;
    // The saved texts as they are: an interest this client does not know
    // stays what the member chose.
    if (user.interests) selectedInterests = *user.interests;
}

bool ProfileEditState::onTextChanged() {
    if (isDirty || !saved_) return false;
    const UserModel& u = *saved_;
    const bool same = texts.firstName == u.firstName.value_or("") && texts.lastName == u.lastName.value_or("") &&
                      texts.preferredFirstName == u.preferredFirstName.value_or("") &&
                      texts.bio == u.bio.value_or("") && texts.phone == u.phone.value_or("") &&
                      texts.npi == u.npi.value_or("") && texts.dentalSchool == u.dentalSchool.value_or("") &&
                      trimmed(texts.secondaryEmail) == u.secondaryEmail.value_or("");
    if (same) return false;
    isDirty = true;
    return true;
}

JobPosition ProfileEditState::savedPosition() const {
    return saved_ ? JobPosition::fromJson(saved_->jobPos) : JobPosition(JobPosition::other);
}

std::optional<ResidencyProgram> ProfileEditState::savedResidency() const {
    if (!saved_ || !saved_->residencyProgram) return std::nullopt;
    return ResidencyProgram::fromJson(*saved_->residencyProgram);
}

std::optional<ResidencyProgram> ProfileEditState::savedAdditionalResidency() const {
    if (!saved_ || !saved_->additionalResidencyProgram) return std::nullopt;
    return ResidencyProgram::fromJson(*saved_->additionalResidencyProgram);
}

std::optional<JobPosition> ProfileEditState::originalDisplaySpecialty() const {
    if (!saved_ || saved_->displaySpecialtySource == std::optional<std::string>("npi")) return std::nullopt;
    return saved_->displaySpecialty;
}

std::vector<JobPosition> ProfileEditState::originalSecondarySpecialties() const {
    std::vector<JobPosition> out;
    if (!saved_) return out;
    for (const SpecialtyClaim& claim : saved_->secondarySpecialties) out.push_back(claim.specialty);
    return out;
}

bool ProfileEditState::displaySpecialtyChanged() const { return displaySpecialty != originalDisplaySpecialty(); }

bool ProfileEditState::secondarySpecialtiesChanged() const {
    return !profileListsEqual(positionNames(secondarySpecialties), positionNames(originalSecondarySpecialties()));
}

bool ProfileEditState::hasChanges() const {
    if (!saved_) return false;
    const UserModel& u = *saved_;
    if (isDirty || photoPending) return true;
    if (selectedPosition != savedPosition()) return true;
    if (isPracticeOwner != u.practiceOwner.value_or(false) || isAssociate != u.associate.value_or(false) ||
        isProgramDirector != u.programDirector.value_or(false) || isResearcher != u.researcher.value_or(false) ||
        isFacultyMember != u.facultyMember.value_or(false))
        return true;
    if (locationsChanged) return true;
    if (dentalSchoolPicked && (pickedDentalSchool ? std::optional<std::string>(pickedDentalSchool->id)
                                                  : std::nullopt) != u.dentalSchoolId)
        return true;
    if (graduationYearPicked && pickedGraduationYear != u.graduationYear) return true;
    if (residencyProgram != savedResidency() || residencyGraduationYear != u.residencyGraduationYear) return true;
    if (additionalResidencyProgram != savedAdditionalResidency() ||
        additionalResidencyGraduationYear != u.additionalResidencyGraduationYear)
        return true;
    if (trimmed(texts.secondaryEmail) != u.secondaryEmail.value_or("")) return true;
    if (!profileListsEqual(selectedInterests, u.interests.value_or(std::vector<std::string>{}))) return true;
    if (residencyYearsBasis != u.residencyYearsBasis) return true;
    return displaySpecialtyChanged() || secondarySpecialtiesChanged();
}

bool ProfileEditState::locationOnlyFinish(const UserModel& member) const {
    if (!locationsChanged || isDirty || photoPending) return false;
    if (selectedPosition != JobPosition::fromJson(member.jobPos)) return false;
    // A flag the profile does not hold counts as changed here.
    const auto same = [](bool edited, const std::optional<bool>& stored) { return stored && *stored == edited; };
    if (!same(isPracticeOwner, member.practiceOwner) || !same(isAssociate, member.associate) ||
        !same(isProgramDirector, member.programDirector) || !same(isResearcher, member.researcher) ||
        !same(isFacultyMember, member.facultyMember))
        return false;
    return !displaySpecialtyChanged() && !secondarySpecialtiesChanged();
}

ProfileMetadataInputs ProfileEditState::metadataInputs() const {
    ProfileMetadataInputs in;
    in.bio = texts.bio;
    in.preferredFirstName = texts.preferredFirstName;
    in.npi = texts.npi;
    // A position the member kept goes back as the profile holds it, so
    // free text is not turned into "other".
    if (saved_ && selectedPosition == savedPosition())
        in.position = saved_->jobPos;
    else
        in.position = std::string(selectedPosition.name());
    in.isPracticeOwner = isPracticeOwner;
    in.isAssociate = isAssociate;
    in.isProgramDirector = isProgramDirector;
    in.isResearcher = isResearcher;
    in.isFacultyMember = isFacultyMember;
    const std::optional<std::string> savedBasis = saved_ ? saved_->residencyYearsBasis : std::nullopt;
    if (residencyYearsBasis != savedBasis) in.residencyYearsBasis = residencyYearsBasis.value_or("latest");
    in.displaySpecialtyChanged = displaySpecialtyChanged();
    in.displaySpecialty = displaySpecialty;
    if (secondarySpecialtiesChanged()) in.secondarySpecialties = secondarySpecialties;
    in.practiceNameSuggestion = practiceNameSuggestion;
    in.dentalSchoolPicked = dentalSchoolPicked;
    in.pickedDentalSchool = pickedDentalSchool;
    in.dentalSchoolText = texts.dentalSchool;
    in.graduationYearPicked = graduationYearPicked;
    in.pickedGraduationYear = pickedGraduationYear;
    in.residencyProgram =
        programText(residencyProgram, savedResidency(), saved_ ? saved_->residencyProgram : std::nullopt);
    in.residencyGraduationYear = residencyGraduationYear;
    in.additionalResidencyProgram = programText(additionalResidencyProgram, savedAdditionalResidency(),
                                                saved_ ? saved_->additionalResidencyProgram : std::nullopt);
    in.additionalResidencyGraduationYear = additionalResidencyGraduationYear;
    in.secondaryEmail = texts.secondaryEmail;
    in.interests = selectedInterests;
    return in;
}

void ProfileEditState::markSaved() {
    isDirty = false;
    locationsChanged = false;
}

void ProfileEditState::pickDentalSchool(const DentalSchoolModel& school) {
    if (saved_ && saved_->dentalSchoolId == std::optional<std::string>(school.id)) {
        // Back to the saved school: the save must not send the other one
        // the picker no longer shows.
        pickedDentalSchool.reset();
        dentalSchoolPicked = false;
        return;
    }
    pickedDentalSchool = school;
    dentalSchoolPicked = true;
    isDirty = true;
}

void ProfileEditState::pickGraduationYear(std::int64_t year) {
    if (saved_ && saved_->graduationYear == std::optional<std::int64_t>(year)) {
        pickedGraduationYear.reset();
        graduationYearPicked = false;
        return;
    }
    pickedGraduationYear = year;
    graduationYearPicked = true;
    isDirty = true;
}

void ProfileEditState::setResidency(std::optional<ResidencyProgram> program) {
    residencyProgram = program;
    if (!program) residencyGraduationYear.reset();
    isDirty = true;
}

void ProfileEditState::setResidencyYear(std::optional<std::int64_t> year) {
    residencyGraduationYear = year;
    isDirty = true;
}

void ProfileEditState::setAdditionalResidency(std::optional<ResidencyProgram> program) {
    additionalResidencyProgram = program;
    if (!program) additionalResidencyGraduationYear.reset();
    isDirty = true;
}

void ProfileEditState::setAdditionalResidencyYear(std::optional<std::int64_t> year) {
    additionalResidencyGraduationYear = year;
    isDirty = true;
}

void ProfileEditState::removeAdditionalResidency() {
    additionalResidencyProgram.reset();
    additionalResidencyGraduationYear.reset();
    isDirty = true;
}

void ProfileEditState::setResidencyYearsBasis(std::optional<std::string> basis) {
    residencyYearsBasis = std::move(basis);
    isDirty = true;
}

void ProfileEditState::setInterests(std::vector<std::string> names) {
    selectedInterests = std::move(names);
    isDirty = true;
}

std::optional<JobPosition> ProfileEditState::npiDefaultSpecialty() const {
    if (!saved_) return std::nullopt;
    if (saved_->displaySpecialtySource == std::optional<std::string>("npi") && saved_->displaySpecialty)
        return saved_->displaySpecialty;
    return SpecialtyPicker::npiPrimarySpecialty(saved_->npiTaxonomies);
}

void ProfileEditState::chooseDisplaySpecialty(std::optional<JobPosition> specialty) {
    displaySpecialty = specialty;
    const std::optional<JobPosition> primary = specialty ? specialty : npiDefaultSpecialty();
    if (primary)
        std::erase_if(secondarySpecialties, [&](JobPosition p) { return p == *primary; });
}

std::string ProfileEditState::graduationYearLabel() const {
    return savedPosition() == JobPosition::dentalStudent ? "Expected" : "Year";
}

bool ProfileEditState::npiSectionShown() const { return savedPosition() != JobPosition::dentalStudent; }

bool ProfileEditState::specialtiesShown() const {
    if (!saved_) return false;
    return !saved_->npiTaxonomies.empty() || selectedPosition.isLicensedDentist() || saved_->displaySpecialty;
}

std::string phoneFieldCharacters(std::string_view text) {
    std::string out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || c == '(' || c == ')') out += c;
    return out;
}

}  // namespace quorvane
