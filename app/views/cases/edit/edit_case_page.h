#pragma once
// The owner's editor of a case: title, description, status, the feed and
// featured switches, the stored photos (remove, cover) and new photos with
// their procedure tagging and the privacy statement. It saves through the
// post controller and follows the controller's update status.
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/models/cases/phi_refusal.h"
#include "app/models/enums/phi_attestation.h"
#include "app/models/enums/state_status.h"
#include "app/views/cases/procedure/photo_metadata.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class AttestationResetNote;
class CButton;
class PhiAttestationForm;
class ImageUploaderView;
class InputField;
class UnsavedChangesGuard;
struct UploaderState;

// "Case updated successfully!", or the photo-failure sentence for n > 0.
std::string editCaseSuccessText(int failedPhotoUploads);

// A labelled switch that only changes when it is enabled; otherwise it
// explains why with a dialog.
class CaseSwitchForm : public Gtk::Box {
public:
    struct Texts {
        std::string label;
        std::string enabledHelp;
        std::string disabledHelp;
        std::string requiredMessage;
        std::string key;
    };
    CaseSwitchForm(Texts texts, bool enabled, bool value, std::function<void(bool)> onChanged);
    void set(bool enabled, bool value);
    Gtk::Switch& control() { return switch_; }
    bool enabled() const { return enabled_; }
    std::string helpText() const;
    // What a toggle does.
    void toggle();

private:
    Texts texts_;
    bool enabled_ = false;
    bool value_ = false;
    bool reflecting_ = false;
    std::function<void(bool)> onChanged_;
    Gtk::Switch switch_;
    Gtk::Label* help_ = nullptr;
};

class FeatureForm : public CaseSwitchForm {
public:
    FeatureForm(bool enabled, bool value, std::function<void(bool)> onChanged);
};

class PublishForm : public CaseSwitchForm {
public:
    PublishForm(bool enabled, bool value, std::function<void(bool)> onChanged);
};

class EditCasePage : public Gtk::Box {
public:
    EditCasePage(platform::ProviderContainer& container, CaseModel theCase);
    ~EditCasePage() override;

    bool hasUnsavedChanges() const;
    bool saving() const { return saving_; }
    void save();
    // The photo area's actions.
    void removePhoto(const PhotoModel& photo);
    void makeCover(const PhotoModel& photo);
    void setMetadata(const PhotoMetadata& metadata);
    void setAttestation(const std::optional<PhiAttestation>& attestation);
    void setStatus(CaseStatus status);

    InputField* titleField() const { return title_; }
    InputField* descriptionField() const { return description_; }
    CButton* updateButton() const { return update_; }
    FeatureForm* featureForm() const { return feature_; }
    PublishForm* publishForm() const { return publish_; }
    Gtk::ComboBoxText* statusChoice() const { return status_; }
    const std::vector<PhotoModel>& photos() const { return photos_; }
    const std::vector<PhotoModel>& removedPhotos() const { return removed_; }
    bool attestationReset() const { return attestationReset_; }
    const std::optional<PhiAttestation>& attestation() const { return attestation_; }
    UnsavedChangesGuard* guard() const { return guard_; }
    bool showingLoading() const;

protected:
    void on_map() override;

private:
    void onStaging(const UploaderState& state);
    void onController(std::optional<StateStatus> previous, StateStatus next, int failedPhotoUploads,
                      bool attestationFailed, const std::optional<PhiRefusal>& refusal);
    void showRefusal(const PhiRefusal& refusal);
    void refreshForm();
    void rebuildStagedBlock();
    bool stagedAny() const { return stagedCount_ > 0; }
    void leave();

    platform::ProviderContainer& container_;
    CaseModel case_;
    std::string openedTitle_;
    std::string openedDescription_;
    CaseStatus statusValue_ = CaseStatus::planned;
    bool published_ = false;
    bool featured_ = false;
    std::vector<PhotoModel> photos_;
    std::vector<PhotoModel> removed_;
    bool saving_ = false;
    bool submitted_ = false;
    PhotoMetadata metadata_;
    std::optional<PhiAttestation> attestation_;
    bool attestationReset_ = false;
    std::optional<std::string> titleRefusal_;
    std::optional<std::string> descriptionRefusal_;
    std::size_t stagedCount_ = 0;
    int lastMembership_ = 0;
    bool resetDone_ = false;
    std::optional<StateStatus> lastStatus_;

    Gtk::Stack* stack_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    InputField* title_ = nullptr;
    InputField* description_ = nullptr;
    Gtk::ComboBoxText* status_ = nullptr;
    PublishForm* publish_ = nullptr;
    FeatureForm* feature_ = nullptr;
    ImageUploaderView* uploader_ = nullptr;
    Gtk::Box* stagedBlock_ = nullptr;
    PhiAttestationForm* attestationForm_ = nullptr;
    AttestationResetNote* resetNote_ = nullptr;
    CButton* update_ = nullptr;
    UnsavedChangesGuard* guard_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
