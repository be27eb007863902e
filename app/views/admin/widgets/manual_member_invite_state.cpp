#include "app/views/admin/widgets/manual_member_invite_state.h"

#include <utility>

#include "app/utils/extensions/string_ext.h"
#include "app/utils/phone_e164.h"
#include "app/utils/unicode_text.h"
#include "app/views/admin/widgets/invite_identity_rules.h"

namespace quorvane {
namespace {

std::string trimmedText(const std::optional<std::string>& text) { return text ? text::trim(*text) : std::string(); }

}  // namespace

ManualMemberInviteState::ManualMemberInviteState(ManualInviteInputs inputs) : inputs_(std::move(inputs)) {}

std::vector<MemberTypeCopy> ManualMemberInviteState::roleChoices() const { return adminInviteRoleChoices(inSchool()); }

std::string ManualMemberInviteState::roleChipLabel(MemberTypeCopy type) const {
    return adminInviteRoleChipLabel(type, inSchool());
}

void ManualMemberInviteState::chooseMemberType(MemberTypeCopy type) {
    if (memberType_ && *memberType_ == type) return;
    memberType_ = type;
    // Course faculty start as course admins, where the inviter may make one.
    if (!accessSetByHand_)
        access_ = inputs_.isCourseSpace && type.facultyType() && canAssignAdmins_ ? "admin" : "member";
    licensedSwitch_ = type.npiPolicy() == NpiPolicy::required;
    if (!type.facultyType()) facultyTitle_.reset();
    fields.jobTitle.clear();
    fields.department.clear();
    fields.firstName.clear();
    fields.lastName.clear();
    namesRevealed_ = false;
}

void ManualMemberInviteState::setAccessByHand(const std::string& access) {
    if (access == "admin" && !canAssignAdmins_) return;
    access_ = access == "admin" ? "admin" : "member";
    accessSetByHand_ = true;
}

void ManualMemberInviteState::setCanAssignAdmins(bool can) {
    canAssignAdmins_ = can;
    if (!can) {
        access_ = "member";
        return;
    }
    if (!accessSetByHand_ && memberType_ && inputs_.isCourseSpace && memberType_->facultyType()) access_ = "admin";
}

void ManualMemberInviteState::chooseFacultyTitle(const std::optional<InviteFacultyTitle>& title) {
    facultyTitle_ = (title && facultyTitle_ && *title == *facultyTitle_) ? std::nullopt : title;
}

void ManualMemberInviteState::lookupStarted() {
    checking_ = true;
    lookupMessage_.reset();
    record_.reset();
}

void ManualMemberInviteState::lookupEnded(const std::optional<NpiLookupResult>& result,
                                          const std::string& failureMessage) {
    checking_ = false;
    namesRevealed_ = true;
    if (!result) {
        const std::string message = text::trim(failureMessage);
        lookupMessage_ = message.empty() ? std::string("Lookup unavailable") : message;
        return;
    }
    if (result->status == NpiLookupStatus::unavailable) {
        lookupMessage_ = "Lookup unavailable";
        return;
    }
    if (result->status == NpiLookupStatus::notFound || !result->data) {
        lookupMessage_ = "No individual provider found for this NPI";
        return;
    }
    lookupMessage_.reset();
    record_ = result->data;
    const std::string first = StringHelpers::titleCaseName(record_->prefillFirstName().value_or(""));
    const std::string last = StringHelpers::titleCaseName(trimmedText(record_->lastName));
    if (text::trim(fields.firstName).empty() && !first.empty()) fields.firstName = first;
    if (text::trim(fields.lastName).empty() && !last.empty()) fields.lastName = last;
}

void ManualMemberInviteState::npiEdited() {
    lookupMessage_.reset();
    record_.reset();
}

bool ManualMemberInviteState::npiRequired() const {
    return memberType_ && memberType_->npiPolicy() == NpiPolicy::required;
}

bool ManualMemberInviteState::licensedDentist() const { return npiRequired() || licensedSwitch_; }

bool ManualMemberInviteState::showNameFields() const {
    const bool namesHaveText = !text::trim(fields.firstName).empty() || !text::trim(fields.lastName).empty();
    return !licensedDentist() || namesRevealed_ || namesHaveText;
}

bool ManualMemberInviteState::showJobTitleField() const {
    return !facultyType() || (facultyTitle_ && *facultyTitle_ == InviteFacultyTitle::other);
}

std::string ManualMemberInviteState::effectiveJobTitle() const {
    if (!facultyType()) return text::trim(fields.jobTitle);
    if (!facultyTitle_) return "";
    if (*facultyTitle_ == InviteFacultyTitle::other) return text::trim(fields.jobTitle);
    return std::string(facultyTitle_->label());
}

std::string ManualMemberInviteState::accessLabel(const std::string& access) const {
    if (access != "admin") return "Member";
    if (inputs_.isCourseSpace) return "Course admin";
    if (inputs_.isSchoolSpace) return "School admin";
    return "Admin";
}

std::optional<std::string> ManualMemberInviteState::facultyAccessCaption() const {
    if (!facultyType()) return std::nullopt;
    const bool admin = access_ == "admin";
    if (inputs_.isCourseSpace)
        return admin ? "Faculty start as course admin so they can grade this course."
                     : "With Member access this faculty member cannot grade this course. They are never treated as a "
                       "student.";
    if (inputs_.isSchoolSpace)
        return admin ? "School admins can grade every course in the school and invite and remove members. Use it for "
                       "deans and course directors."
                     : "Joins the school as faculty, never as a student. They grade only in the courses where they are "
                       "made course admin. Choose School admin for deans and course directors.";
    return std::nullopt;
}

std::optional<std::string> ManualMemberInviteState::sendBlocker() const {
    if (!memberType_) return "Choose a role to continue.";
    if (!showNameFields()) return "Look up their NPI or tap \"Enter name manually\" to continue.";
    if (text::trim(fields.email).empty()) return "Enter their email to continue.";
    return std::nullopt;
}

std::optional<std::string> ManualMemberInviteState::emailDomainWarning() const {
    return inviteEmailDomainWarning(text::trim(fields.email), adminInviteAllowedDomains(inputs_.allowedEmailDomains));
}

std::string ManualMemberInviteState::npiHelperText() const {
    if (checking_) return "Checking the registry…";
    if (lookupMessage_) return *lookupMessage_;
    if (record_) {
        std::string out = "Found: " + StringHelpers::titleCaseName(record_->fullName());
        if (const std::string specialty = trimmedText(record_->specialty); !specialty.empty()) out += ", " + specialty;
        return out;
    }
    return "Pre-fills their account setup so they don't have to look it up.";
}

std::vector<InvitePreviewRow> ManualMemberInviteState::previewRows() const {
    std::vector<InvitePreviewRow> rows;
    rows.push_back({"First name", text::trim(fields.firstName)});
    rows.push_back({"Last name", text::trim(fields.lastName)});
    if (licensedDentist()) rows.push_back({"NPI", text::trim(fields.npi)});
    rows.push_back({"Member type", memberType_ ? std::string(memberType_->label()) : std::string()});
    if (licensedDentist()) rows.push_back({"Licensed dentist", "Yes"});
    rows.push_back({"Title", effectiveJobTitle()});
    if (facultyType()) rows.push_back({"Department", text::trim(fields.department)});
    rows.push_back({"Email", text::trim(fields.email)});
    if (const std::string phone = text::trim(fields.phone); !phone.empty())
        rows.push_back({"Phone", PhoneE164::display(phone)});
    rows.push_back({"Access level", accessLabel(access_)});
    return rows;
}

std::optional<std::string> ManualMemberInviteState::nppesLine() const {
    if (!record_) return std::nullopt;
    std::vector<std::string> parts;
    for (const std::optional<std::string>* v : {&record_->credential, &record_->specialty})
        if (std::string t = trimmedText(*v); !t.empty()) parts.push_back(std::move(t));
    if (parts.empty()) return std::nullopt;
    std::string out = "NPPES: ";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " · " : "") + parts[i];
    return out;
}

nlohmann::ordered_json ManualMemberInviteState::metadata() const {
    nlohmann::ordered_json m = nlohmann::ordered_json::object();
    if (std::string v = text::trim(fields.firstName); !v.empty()) m["firstName"] = v;
    if (std::string v = text::trim(fields.lastName); !v.empty()) m["lastName"] = v;
    if (auto phone = PhoneE164::normalize(fields.phone)) m["phone"] = *phone;
    m["memberType"] = memberType_ ? std::string(memberType_->code()) : std::string();
    if (licensedDentist()) m["isLicensedDentist"] = true;
    const std::string title = effectiveJobTitle();
    if (!title.empty()) m[facultyType() ? "facultyTitle" : "jobPos"] = title;
    if (facultyType())
        if (std::string v = text::trim(fields.department); !v.empty()) m["facultyDepartment"] = v;
    if (licensedDentist() && record_) {
        if (std::string v = trimmedText(record_->credential); !v.empty()) m["credential"] = v;
        if (std::string v = trimmedText(record_->specialty); !v.empty()) m["specialty"] = v;
    }
    if (facultyType()) {
        m["facultyMember"] = true;
        const std::string school = trimmedText(inputs_.facultyDentalSchoolName);
        if (!school.empty()) {
            nlohmann::ordered_json s = nlohmann::ordered_json::object();
            if (inputs_.facultyDentalSchoolId) s["id"] = *inputs_.facultyDentalSchoolId;
            s["name"] = school;
            m["facultyDentalSchool"] = std::move(s);
        }
    }
    return m;
}

std::string ManualMemberInviteState::message() const {
    const std::string note = text::trim(fields.note);
    if (!note.empty()) return note;
    const std::string first = text::trim(fields.firstName);
    return defaultInviteNote(first, memberType_, inputs_.spaceName);
}

std::optional<std::string> ManualMemberInviteState::npiPrefill() const {
    const std::string npi = text::trim(fields.npi);
    if (!licensedDentist() || npi.empty()) return std::nullopt;
    return npi;
}

ManualInviteSuccess manualInviteSuccess(const std::string& email, bool emailSent, bool alreadyExisted) {
    ManualInviteSuccess out;
    out.emailed = emailSent && !alreadyExisted;
    if (out.emailed) {
        out.message = "Invite emailed to " + email + ".";
        out.announcement = "Invite created";
    } else {
        out.message = "Invite created for " + email + ", but the email did not go out. Text or copy the link, or use "
                      "Resend.";
        out.announcement = "Invite created, but the email did not go out";
    }
    return out;
}

}  // namespace quorvane
