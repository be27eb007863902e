#pragma once
// What the sheet for inviting one colleague into a space decides, apart
// from its widgets: the role offered first and what follows from it
// (licensure, names, title, access), what blocks Send, the preview, the
// metadata and note the invitation carries, and the texts after sending.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/invite_faculty_title.h"
#include "app/models/enums/member_type_copy.h"
#include "app/repositories/npi/npi_repository.h"
#include "app/views/admin/widgets/invite_identity_rules.h"

namespace quorvane {

// Fixed for the sheet's life: the space and what its callers know of it.
struct ManualInviteInputs {
    std::string spaceId;
    std::string spaceName;
    std::vector<std::string> allowedEmailDomains;
    bool isCourseSpace = false;
    bool isSchoolSpace = false;
    std::optional<std::string> facultyDentalSchoolId;
    std::optional<std::string> facultyDentalSchoolName;
};

// The sheet's text fields as typed.
struct ManualInviteFields {
    std::string firstName, lastName, email, phone, npi, note, jobTitle, department;
};

class ManualMemberInviteState {
public:
    explicit ManualMemberInviteState(ManualInviteInputs inputs);

    const ManualInviteInputs& inputs() const { return inputs_; }
    bool inSchool() const { return inputs_.isCourseSpace || inputs_.isSchoolSpace; }
    std::vector<MemberTypeCopy> roleChoices() const;
    std::string roleChipLabel(MemberTypeCopy type) const;

    // A role chip: a new type resets what depends on the role; the chosen
    // type again changes nothing.
    void chooseMemberType(MemberTypeCopy type);
    // The access segment; "admin" only while it is offered.
    void setAccessByHand(const std::string& access);
    // Whether the inviter may make admins of this space. Without the right
    // the "admin" segment is not offered and access stays "member".
    void setCanAssignAdmins(bool can);
    bool adminOffered() const { return canAssignAdmins_; }
    void setLicensedSwitch(bool on) { licensedSwitch_ = on; }
    void revealNameFields() { namesRevealed_ = true; }
    void chooseFacultyTitle(const std::optional<InviteFacultyTitle>& title);

    // The registry lookup's outcome for the digits asked.
    void lookupStarted();
    void lookupEnded(const std::optional<NpiLookupResult>& result, const std::string& failureMessage);
    void npiEdited();
    // The field moved on while the lookup ran: its answer is not shown.
    void lookupDropped() { checking_ = false; }

    const std::optional<MemberTypeCopy>& memberType() const { return memberType_; }
    const std::string& access() const { return access_; }
    bool accessSetByHand() const { return accessSetByHand_; }
    const std::optional<InviteFacultyTitle>& facultyTitle() const { return facultyTitle_; }
    bool checking() const { return checking_; }
    const std::optional<std::string>& lookupMessage() const { return lookupMessage_; }
    const std::optional<NpiProviderInfo>& record() const { return record_; }

    bool npiRequired() const;
    bool licensedDentist() const;
    bool showNameFields() const;
    bool showPrefillPreview() const { return memberType_.has_value() && showNameFields(); }
    bool showJobTitleField() const;
    bool facultyType() const { return memberType_ && memberType_->facultyType(); }
    std::string effectiveJobTitle() const;
    // "Member"; for "admin" "Course admin", "School admin" or "Admin".
    std::string accessLabel(const std::string& access) const;
    std::optional<std::string> facultyAccessCaption() const;
    std::optional<std::string> sendBlocker() const;
    bool canSubmit() const { return !sendBlocker().has_value(); }
    std::optional<std::string> emailDomainWarning() const;
    std::string npiHelperText() const;
    std::vector<InvitePreviewRow> previewRows() const;
    std::optional<std::string> nppesLine() const;

    // What Send hands to the invitation.
    nlohmann::ordered_json metadata() const;
    std::string message() const;
    std::optional<std::string> npiPrefill() const;

    ManualInviteFields fields;

private:
    ManualInviteInputs inputs_;
    std::optional<MemberTypeCopy> memberType_;
    std::string access_ = "member";
    bool accessSetByHand_ = false;
    bool canAssignAdmins_ = false;
    bool licensedSwitch_ = false;
    bool namesRevealed_ = false;
    std::optional<InviteFacultyTitle> facultyTitle_;
    bool checking_ = false;
    std::optional<std::string> lookupMessage_;
    std::optional<NpiProviderInfo> record_;
};

// The success view's title line, message and announcement. An invitation
// that was there already made and mailed nothing now: it reads as not
// e-mailed, so that its link can still be texted or copied.
struct ManualInviteSuccess {
    bool emailed = true;
    std::string message;
    std::string announcement;
};
ManualInviteSuccess manualInviteSuccess(const std::string& email, bool emailSent, bool alreadyExisted);

}  // namespace quorvane
