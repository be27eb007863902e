#pragma once
// The steps of the application wizard: the professional profile with the
// type chooser and the student's fields, the education and interests steps,
// and the review with the profile preview.
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/registration/application_wizard/wizard_step_view.h"
#include "app/widgets/profile/shared/profile_form_fields.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Image;
}  // namespace Gtk

namespace quorvane {

class DentalInterestsSelector;
class DentalSchoolSelectorCompact;
class EmailField;
class ProfileImageEditView;
class ResidencyProgramSelector;

// ---- Professional profile

class WizardProfileTypeChooser : public WizardStepView {
public:
    explicit WizardProfileTypeChooser(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    // Runs what a tap on the type's chip runs.
    void select(ProfileType type);

private:
    WizardStepContext& ctx_;
    Gtk::Label* required_ = nullptr;
    Gtk::Widget* chips_ = nullptr;
};

class WizardProfilePhotoPicker : public WizardStepView {
public:
    explicit WizardProfilePhotoPicker(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;

private:
    void rebuild(const std::optional<std::string>& file);
    WizardStepContext& ctx_;
    Gtk::Box* slot_ = nullptr;
    std::optional<std::optional<std::string>> shown_;
};

class WizardSecondaryEmailField : public WizardStepView {
public:
    explicit WizardSecondaryEmailField(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    EmailField& field() { return *field_; }

private:
    WizardStepContext& ctx_;
    EmailField* field_ = nullptr;
    Gtk::Spinner* checking_ = nullptr;
    Gtk::Box* errorPanel_ = nullptr;
    Gtk::Label* errorText_ = nullptr;
    ApplicationState last_;
    bool shownOnce_ = false;
};

class WizardDentalSchoolSelector : public WizardStepView {
public:
    explicit WizardDentalSchoolSelector(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    DentalSchoolSelectorCompact* picker() const { return picker_; }
    bool locked() const { return locked_; }

private:
    WizardStepContext& ctx_;
    Gtk::Box* pickerSlot_ = nullptr;
    DentalSchoolSelectorCompact* picker_ = nullptr;
    Gtk::Box* lockNotice_ = nullptr;
    Gtk::Label* lockDomain_ = nullptr;
    std::optional<bool> pickerLocked_;
    std::string pickerShows_;
    bool locked_ = false;
    bool placeholderPending_ = false;
    platform::WidgetLifetime lifetime_;
};

class WizardDentalStudentFields : public WizardStepView {
public:
    explicit WizardDentalStudentFields(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    const ProfileFormFields::PersonalInfoParts& personal() const { return personal_; }

private:
    WizardStepContext& ctx_;
    std::vector<WizardStepView*> parts_;
    ProfileFormFields::PersonalInfoParts personal_;
    WizardSecondaryEmailField* secondary_ = nullptr;
    WizardYearDropDown* graduation_ = nullptr;
    std::optional<std::string> shownEmailError_;
    bool shownChecking_ = false;
};

class WizardProfessionalFields : public WizardStepView {
public:
    explicit WizardProfessionalFields(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    WizardProfileTypeChooser* chooser() const { return chooser_; }

private:
    WizardStepContext& ctx_;
    WizardProfileTypeChooser* chooser_ = nullptr;
    Gtk::Box* body_ = nullptr;
    std::vector<WizardStepView*> parts_;
    std::optional<std::optional<ProfileType>> bodyType_;
};

class WizardProfessionalStep : public WizardStepView {
public:
    explicit WizardProfessionalStep(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    WizardProfessionalFields& fields() { return *fields_; }

private:
    WizardProfessionalFields* fields_ = nullptr;
};

class WizardTermsCheckbox : public WizardStepView {
public:
    explicit WizardTermsCheckbox(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    Gtk::CheckButton& checkbox() { return box_; }
    Gtk::Label& sentence() { return *sentence_; }

private:
    WizardStepContext& ctx_;
    Gtk::CheckButton box_;
    Gtk::Label* sentence_ = nullptr;
    bool syncing_ = false;
};

class WizardProfileTypePrompt : public Gtk::Box {
public:
    WizardProfileTypePrompt();
};

// ---- Education and interests

class WizardAdditionalResidencyPrograms : public WizardStepView {
public:
    explicit WizardAdditionalResidencyPrograms(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    // Opens "Add Additional Residency Program".
    void openAddDialog();
    // The year lists of the rows, in order.
    std::vector<WizardYearDropDown*> rowYears() const { return rowYears_; }

private:
    WizardStepContext& ctx_;
    Gtk::Box* rows_ = nullptr;
    Gtk::Button* add_ = nullptr;
    std::vector<WizardYearDropDown*> rowYears_;
    std::string shown_;
};

class WizardEducationFields : public WizardStepView {
public:
    explicit WizardEducationFields(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    WizardYearDropDown* graduation() const { return graduation_; }
    WizardYearDropDown* completion() const { return completion_; }

private:
    void rebuild(const ApplicationState& state);
    WizardStepContext& ctx_;
    std::optional<std::optional<ProfileType>> builtFor_;
    std::vector<WizardStepView*> parts_;
    Gtk::Label* graduationCaption_ = nullptr;
    WizardYearDropDown* graduation_ = nullptr;
    Gtk::Box* residencySlot_ = nullptr;
    std::string residencyShown_;
    Gtk::Box* completionBox_ = nullptr;
    WizardYearDropDown* completion_ = nullptr;
    Gtk::Box* completionNotice_ = nullptr;
};

class WizardEducationStep : public WizardStepView {
public:
    explicit WizardEducationStep(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    WizardEducationFields& fields() { return *fields_; }

private:
    WizardEducationFields* fields_ = nullptr;
};

class WizardInterestsStep : public WizardStepView {
public:
    explicit WizardInterestsStep(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    DentalInterestsSelector& selector() { return *selector_; }

private:
    DentalInterestsSelector* selector_ = nullptr;
};

// ---- Review

class WizardReviewSection : public Gtk::Box {
public:
    WizardReviewSection(const std::string& title, const std::vector<std::string>& lines,
                        std::optional<std::string> note = std::nullopt);
    // The lines kept: a real value after the first ": ".
    static std::vector<std::string> shownLines(const std::vector<std::string>& lines);
    bool empty() const { return empty_; }

private:
    bool empty_ = true;
};

class WizardDentalStudentLocationSection : public Gtk::Box {
public:
    WizardDentalStudentLocationSection(const std::string& locationText, const std::string& schoolName);
};

class WizardSubmitErrorBanner : public Gtk::Box {
public:
    WizardSubmitErrorBanner(const std::string& error, bool alreadyRegistered, std::function<void()> onSignIn);
};

class WizardProfilePreviewCard : public Gtk::Box {
public:
    explicit WizardProfilePreviewCard(const ApplicationState& state);
    // What the card says, for deciding whether to draw it again.
    static std::string signature(const ApplicationState& state);
};

class WizardReviewStep : public WizardStepView {
public:
    explicit WizardReviewStep(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    // The sections' titles and lines as listed, for what the review shows.
    static std::vector<std::pair<std::string, std::vector<std::string>>> sections(const ApplicationState& state,
                                                                                  const WizardStepSlots& slots);
    WizardTermsCheckbox* terms() const { return terms_; }

private:
    WizardStepContext& ctx_;
    Gtk::Box* preview_ = nullptr;
    Gtk::Box* sections_ = nullptr;
    Gtk::Box* primaryLocation_ = nullptr;
    WizardStepView* primaryLocationView_ = nullptr;
    WizardTermsCheckbox* terms_ = nullptr;
    Gtk::Box* banner_ = nullptr;
    std::string previewShown_;
    std::string sectionsShown_;
    std::optional<std::optional<std::string>> bannerShown_;
};

}  // namespace quorvane
