#pragma once
// Who is being invited: the NPI with its registry lookup (quiet for 350 ms
// after the last key), the legal names locked to a found record, the
// preferred name, position and phone filled from it, licensure, the e-mail
// with its check for an invitation already open (500 ms after typing), and
// the preview of what the invitation carries. The enclosing form hands in
// what it decides (sending, the space's member type and domains) and reads
// the values back when it sends.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/admin/user_management_models.h"
#include "app/models/enums/invite_faculty_title.h"
#include "app/models/enums/member_type_copy.h"
#include "app/repositories/npi/npi_repository.h"
#include "app/views/admin/widgets/invite_identity_parts.h"
#include "app/views/auth/invite_registration/npi_identity_lock.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class AnimatedSize;
}  // namespace platform

namespace quorvane {

class NpiLockedNameField;
class NpiLookupDebouncer;

// What the form decides and the section reads on every refresh.
struct InviteIdentityInputs {
    bool submitting = false;
    std::optional<MemberTypeCopy> memberType;
    bool spaceChosen = false;
    std::vector<std::string> allowedDomains;
    // "name" and, when known, "id".
    std::optional<nlohmann::ordered_json> facultySchool;
};

// The values an invitation is made of, trimmed.
struct InviteIdentityValues {
    std::string npi, firstName, lastName, preferredFirstName, email, phone, position;
    bool licensedDentist = false;
    std::string facultyTitle, facultyDepartment;
    std::string credential, specialty;
};

// "Jane Doe", title-cased from the record's full name.
std::string inviteRecordDisplayName(const NpiProviderInfo& record);
// The practice name, else "City, ST", else whichever is known; none without.
std::optional<std::string> inviteRecordPracticeLine(const NpiProviderInfo& record);
// The present ones of credential, specialty and practice line.
std::vector<std::string> inviteRecordDescribe(const NpiProviderInfo& record);

class InviteIdentitySection : public Gtk::Box {
public:
    struct Hooks {
        // Something the form shows changed: refresh it.
        std::function<void()> changed;
        // A found record names a dentist: the form may move its platform role.
        std::function<void()> registryNamesDentist;
    };
    InviteIdentitySection(platform::ProviderContainer& container, Hooks hooks);
    ~InviteIdentitySection() override;

    void setInputs(InviteIdentityInputs inputs);
    // Shows the state; the form calls it after any change of its own.
    void refresh();

    void lookupNpi();
    // The shown fields' errors: the NPI, and the e-mail always (a bad one
    // opens the name area so that its error can be seen). True when valid.
    bool validate();
    void revealNameFields();
    InviteIdentityValues values() const;
    std::string confirmationFor(const std::string& address) const;
    // The form's space or member type changed.
    void memberTypeChanged(const std::optional<MemberTypeCopy>& type);
    void clearFaculty();
    void reset();
    // The preview's rows for the state shown.
    std::vector<InvitePreviewGroup> previewGroups() const;

    std::string npiDigits() const;
    bool canLookupNpi() const;
    bool npiRequired() const;
    bool licensedDentist() const;
    bool showNameFields() const;
    NpiIdentityLock identityLock() const;
    std::optional<std::string> validateNpi(const std::string& value) const;
    std::optional<std::string> emailDomainWarning() const;
    std::optional<std::string> nppesContextLine() const;
    std::string npiHelperText() const;
    std::string effectiveFacultyTitle() const;

    bool checking() const { return checking_; }
    bool emailChecking() const { return emailChecking_; }
    bool emailCheckPending() const { return emailTimer_.isActive(); }
    const std::optional<AdminInviteModel>& existingInvite() const { return existingInvite_; }
    const std::optional<NpiProviderInfo>& record() const { return record_; }
    bool phoneFromRegistry() const { return phoneFromRegistry_; }
    bool licensureSetByHand() const { return licensureSetByHand_; }
    const std::optional<InviteFacultyTitle>& facultyTitle() const { return facultyTitle_; }

    InviteNpiField& npi() { return *npi_; }
    NpiLockedNameField* firstName() const { return first_; }
    NpiLockedNameField* lastName() const { return last_; }
    InviteTextField& preferredName() { return *preferred_; }
    InviteTextField& email() { return *email_; }
    InviteTextField& phone() { return *phone_; }
    InviteTextField& position() { return *position_; }
    InviteLicensureCard& licensure() { return *licensure_; }
    Gtk::Button& enterNameManually() { return *manual_; }
    Gtk::Widget& nameArea();
    Gtk::Label& matchName() { return *matchName_; }
    // Shown by the form's space card for faculty member types.
    InviteFacultyBlock& facultyBlock() { return *faculty_; }

private:
    NpiLookupDebouncer& debouncer();
    platform::Future<void> runLookup();
    void applyRecord(const NpiProviderInfo& record, const std::string& digits);
    void onNpiChanged();
    void onEmailChanged();
    platform::Future<void> checkEmailStatus(std::string address);
    void buildNames();
    void setNameArea(bool shown);
    void notify();

    platform::ProviderContainer& container_;
    Hooks hooks_;
    InviteIdentityInputs inputs_;

    bool checking_ = false;
    std::optional<std::string> lookupMessage_;
    std::optional<NpiLookupResult> lookupResult_;
    std::optional<std::string> lookedUpNpi_;
    std::optional<NpiProviderInfo> record_;
    bool namesRevealed_ = false;
    bool licensed_ = false;
    bool licensureSetByHand_ = false;
    bool phoneFromRegistry_ = false;
    std::optional<InviteFacultyTitle> facultyTitle_;
    platform::TimerHandle emailTimer_;
    bool emailChecking_ = false;
    std::optional<AdminInviteModel> existingInvite_;
    std::optional<std::string> queriedAddress_;
    std::unique_ptr<NpiLookupDebouncer> debouncer_;
    bool writing_ = false;
    bool disposed_ = false;

    InviteNpiField* npi_ = nullptr;
    Gtk::Box* match_ = nullptr;
    Gtk::Label* matchName_ = nullptr;
    Gtk::Label* matchDetail_ = nullptr;
    Gtk::Button* manual_ = nullptr;
    InviteLicensureCard* licensure_ = nullptr;
    platform::AnimatedSize* nameSize_ = nullptr;
    Gtk::Box* nameArea_ = nullptr;
    Gtk::Box* namesRow_ = nullptr;
    Glib::RefPtr<Gtk::EntryBuffer> firstBuffer_;
    Glib::RefPtr<Gtk::EntryBuffer> lastBuffer_;
    NpiLockedNameField* first_ = nullptr;
    NpiLockedNameField* last_ = nullptr;
    std::optional<std::pair<bool, bool>> builtLock_;
    InviteTextField* preferred_ = nullptr;
    InviteTextField* email_ = nullptr;
    Gtk::Spinner* emailSpinner_ = nullptr;
    Gtk::Box* existing_ = nullptr;
    Gtk::Label* existingText_ = nullptr;
    InviteTextField* phone_ = nullptr;
    InviteTextField* position_ = nullptr;
    InvitePreviewBox* preview_ = nullptr;
    std::unique_ptr<InviteFacultyBlock> faculty_;
    bool nameAreaShown_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
