#pragma once
// The identity step: the NPI (with the registry's "Is this you?" card), the
// legal names, locked to a verified record's, and the preferred first name.
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>

#include <memory>
#include <optional>
#include <string>

#include "app/repositories/npi/npi_repository.h"
#include "app/views/auth/invite_registration/invite_step_frame.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class DentalSchoolSelectorCompact;
class GraduationYearPickerCompact;
class InviteRegistrationController;
class NpiLockedNameField;
class NpiRegistryExplanationLine;

// "Jane Doe", title-cased; none when the record has neither name.
std::optional<std::string> inviteProviderDisplayName(const NpiProviderInfo& record);
// Credential, specialty and "City, ST", the present ones joined by ", ".
std::string inviteProviderQualifiers(const NpiProviderInfo& record);

// The registry's answer under the NPI field: the not-found line, or the
// record with "Not me" and its practice location.
class InviteNpiVerification : public Gtk::Box {
public:
    explicit InviteNpiVerification(std::function<void()> notMe);
    void show(const std::optional<NpiLookupResult>& result, bool busy);
    Gtk::Button* notMeButton() const { return notMe_; }

private:
    std::function<void()> onNotMe_;
    Gtk::Button* notMe_ = nullptr;
    std::optional<NpiLookupResult> shown_;
    bool shownBusy_ = false;
    bool built_ = false;
};

// What the identity step asks instead of an NPI: the dental school and its
// graduation year, or the residency programme and its completion year.
class InviteEducationFields : public Gtk::Box {
public:
    InviteEducationFields(platform::ProviderContainer& container,
                          std::shared_ptr<InviteRegistrationController> controller);
    void sync();
    DentalSchoolSelectorCompact* school() const { return school_; }
    GraduationYearPickerCompact* year() const { return year_; }
    Gtk::Entry* program() const { return program_; }

private:
    std::shared_ptr<InviteRegistrationController> controller_;
    DentalSchoolSelectorCompact* school_ = nullptr;
    GraduationYearPickerCompact* year_ = nullptr;
    Gtk::Entry* program_ = nullptr;
    bool writing_ = false;
};

class InviteIdentityStep : public InviteStepPanel {
public:
    InviteIdentityStep(platform::ProviderContainer& container, std::shared_ptr<InviteRegistrationController> controller);
    InviteEducationFields& education() { return *education_; }
    void sync() override;
    Gtk::Widget* firstField() override;
    Gtk::Entry* npiEntry() const { return npi_; }
    NpiLockedNameField* firstName() const { return first_; }
    NpiLockedNameField* lastName() const { return last_; }
    Gtk::Entry& preferredFirstName() { return *preferred_; }
    InviteNpiVerification* verification() const { return card_; }

private:
    void buildNames(bool lockFirst, bool lockLast);
    std::shared_ptr<InviteRegistrationController> controller_;
    InviteStepColumn* column_ = nullptr;
    Gtk::Entry* npi_ = nullptr;
    InviteNpiVerification* card_ = nullptr;
    InviteEducationFields* education_ = nullptr;
    Gtk::Box* namesSlot_ = nullptr;
    NpiRegistryExplanationLine* explanation_ = nullptr;
    NpiLockedNameField* first_ = nullptr;
    NpiLockedNameField* last_ = nullptr;
    Glib::RefPtr<Gtk::EntryBuffer> firstBuffer_;
    Glib::RefPtr<Gtk::EntryBuffer> lastBuffer_;
    std::optional<std::pair<bool, bool>> builtLock_;
    std::string builtLockNpi_;
    Gtk::Entry* preferred_ = nullptr;
    InviteContinueButton* continue_ = nullptr;
    bool writing_ = false;
};

}  // namespace quorvane
