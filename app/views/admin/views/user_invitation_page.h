#pragma once
// The platform administrators' page for inviting one person: who they are
// (from their NPI), an optional space to land them in with a role and
// access, the initial platform role with faculty school and a note, and
// Send with its confirmation and error banners. Without a space it sends a
// platform invitation; with one, a space invitation.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/models/admin/admin_space_model.h"
#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/member_type_copy.h"
#include "app/models/user/user_role.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"

namespace platform {
class AnimatedSize;
class CountedTextView;
}  // namespace platform

namespace quorvane {

class AdminInviteSpacePicker;
class DentalSchoolSelectorCompact;
class InviteIdentitySection;

class AdminInviteUserForm : public Gtk::Box {
public:
    explicit AdminInviteUserForm(platform::ProviderContainer& container);
    ~AdminInviteUserForm() override;

    // The error banner's text for a failed invitation request.
    static std::string plainError(const std::exception_ptr& error);

    // Send: validates, then sends a platform or a space invitation.
    platform::Future<void> submit();
    void setPlatformRole(UserRole role, bool byHand);
    void chooseSpace(std::optional<AdminSpaceModel> space);
    void chooseMemberType(MemberTypeCopy type);
    void setAccess(const std::string& access);
    void setPlatformFaculty(bool on);
    void setPlatformFacultySchool(const DentalSchoolModel& school);
    void setPersonalMessage(const std::string& text);

    InviteIdentitySection& identity() { return *identity_; }
    AdminInviteSpacePicker& spacePicker() { return *picker_; }
    Gtk::Button& sendButton() { return *send_; }
    Gtk::ComboBoxText& roleDropDown() { return *role_; }
    Gtk::CheckButton& facultyCheck() { return *faculty_; }
    DentalSchoolSelectorCompact* facultySchoolSelector() const { return school_; }
    platform::CountedTextView& messageField() { return *message_; }
    const std::optional<std::string>& resultBanner() const { return result_; }
    const std::optional<std::string>& errorBanner() const { return error_; }
    const std::optional<std::string>& messageError() const { return messageError_; }
    bool submitting() const { return submitting_; }
    UserRole platformRole() const { return platformRole_; }
    const std::optional<AdminSpaceModel>& space() const { return space_; }
    const std::optional<MemberTypeCopy>& memberType() const { return memberType_; }
    const std::string& access() const { return access_; }
    const std::vector<std::string>& allowedDomains() const { return allowedDomains_; }
    bool awaitingSchool() const { return awaitingSchool_; }
    Gtk::Button* roleChip(MemberTypeCopy type) const;
    Gtk::Button* accessSegment(const std::string& value) const;

private:
    void build();
    Gtk::Widget* headerCard();
    Gtk::Widget* spaceCard();
    Gtk::Widget* platformCard();
    Gtk::Widget* submitRow();
    // Recomputes the space's domains and school from what the watched
    // providers hold, watching them anew when the space changed.
    void syncSpaceContext();
    void refresh();
    void rebuildRoleChips();
    void setSpaceArea(bool shown);
    platform::Future<bool> submitPlatformInvite(std::string address);
    platform::Future<bool> submitSpaceInvite(AdminSpaceModel space, std::string address);
    void resetForm();
    std::string messageText() const;

    platform::ProviderContainer& container_;
    // Space state.
    std::optional<AdminSpaceModel> space_;
    std::optional<MemberTypeCopy> memberType_;
    std::string access_ = "member";
    std::vector<std::string> allowedDomains_;
    std::optional<nlohmann::ordered_json> facultySchool_;
    bool awaitingSchool_ = false;
    std::optional<platform::ProviderSubscription> detailWatch_;
    std::optional<platform::ProviderSubscription> orgWatch_;
    std::optional<platform::ProviderSubscription> spacesWatch_;
    std::string watchedSpaceId_;
    std::string watchedOrgId_;
    // Form state.
    bool submitting_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> messageError_;
    std::optional<std::string> result_;
    UserRole platformRole_ = UserRole::user;
    bool platformRoleByHand_ = false;
    bool platformFaculty_ = false;
    std::optional<DentalSchoolModel> platformSchool_;
    bool writing_ = false;

    InviteIdentitySection* identity_ = nullptr;
    AdminInviteSpacePicker* picker_ = nullptr;
    platform::AnimatedSize* spaceSize_ = nullptr;
    bool spaceAreaShown_ = false;
    Gtk::Box* domainNote_ = nullptr;
    Gtk::Label* domainNoteText_ = nullptr;
    Gtk::Box* roleChips_ = nullptr;
    std::vector<std::pair<MemberTypeCopy, Gtk::Button*>> roleChipList_;
    std::optional<bool> builtForSchool_;
    Gtk::Box* facultySlot_ = nullptr;
    Gtk::Box* accessBox_ = nullptr;
    Gtk::Button* memberSegment_ = nullptr;
    Gtk::Button* adminSegment_ = nullptr;
    Gtk::ComboBoxText* role_ = nullptr;
    Gtk::Box* facultyArea_ = nullptr;
    Gtk::CheckButton* faculty_ = nullptr;
    Gtk::Box* schoolSlot_ = nullptr;
    DentalSchoolSelectorCompact* school_ = nullptr;
    platform::CountedTextView* message_ = nullptr;
    Gtk::Label* messageErrorLine_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* send_ = nullptr;
    Gtk::Label* sendLabel_ = nullptr;
    Gtk::Spinner* sendSpinner_ = nullptr;
    Gtk::Label* awaiting_ = nullptr;
    Gtk::Box* resultBox_ = nullptr;
    Gtk::Label* resultText_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    Gtk::Label* errorText_ = nullptr;
    Gtk::Box* bottomSpace_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class UserInvitationPage : public Gtk::Box {
public:
    explicit UserInvitationPage(platform::ProviderContainer& container);
    AdminInviteUserForm& form() { return *form_; }
    Gtk::Button& helpButton() { return *help_; }
    // "User Invitation Help".
    void showHelpDialog();

private:
    AdminInviteUserForm* form_ = nullptr;
    Gtk::Button* help_ = nullptr;
};

// The help dialog's paragraphs: headings and their lines, in order.
std::vector<std::pair<std::string, std::string>> userInvitationHelpSections();

// "/admin/users/invite": the page behind the platform administrators' gate.
Gtk::Widget* userInvitationRoute();

}  // namespace quorvane
