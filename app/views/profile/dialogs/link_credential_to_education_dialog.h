#pragma once
// The dialog that ties a degree to the education that granted it: a dental
// doctorate to a dental school, any other degree to a residency programme,
// with the graduation year. One request; the list follows from the reload.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential/credential_model.h"
#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/residency_program.h"
#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class ComboBoxText;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
template <class T>
class DialogHandle;
}  // namespace platform

namespace quorvane {

inline constexpr const char* kLinkCredentialFailed = "Couldn't link the credential. Please try again.";

// "dental_school" for DDS and DMD, "residency" for MS, MSD, MSc and MA, none otherwise.
std::optional<std::string> credentialInferredEducationSource(const std::string& degree);
// The current year and the 29 before it, newest first.
std::vector<int> credentialLinkYears(int currentYear);

class LinkCredentialToEducationDialog : public Gtk::Box {
public:
    LinkCredentialToEducationDialog(platform::ProviderContainer& container, CredentialModel credential,
                                    std::shared_ptr<platform::DialogHandle<bool>> handle);
    ~LinkCredentialToEducationDialog() override;

    // True once the link was stored.
    static platform::Future<std::optional<bool>> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                                      CredentialModel credential);

    platform::Future<void> save();
    void selectSchool(const DentalSchoolModel& school);
    void selectProgram(ResidencyProgram program);
    void selectYear(std::optional<int> year);

    bool schoolMode() const { return sourceType_ == std::optional<std::string>("dental_school"); }
    bool saving() const { return saving_; }
    const std::optional<DentalSchoolModel>& school() const { return school_; }
    const std::optional<ResidencyProgram>& program() const { return program_; }
    const std::optional<int>& year() const { return year_; }
    // The school the selector starts from.
    const std::optional<std::string>& initialSchoolId() const { return initialSchoolId_; }

    Gtk::Widget* picker() const { return pickerSlot_; }
    Gtk::ComboBoxText* yearSelector() const { return yearSelector_; }
    Gtk::Button* closeButton() const { return close_; }
    Gtk::Button* cancelButton() const { return cancel_; }
    Gtk::Button* saveButton() const { return save_; }

private:
    void prefill(const std::optional<UserModel>& member);
    void buildPicker();
    void refreshYear();
    void dismiss();

    platform::ProviderContainer& container_;
    CredentialModel credential_;
    std::weak_ptr<platform::DialogHandle<bool>> handle_;
    std::optional<std::string> sourceType_;
    std::optional<DentalSchoolModel> school_;
    std::optional<ResidencyProgram> program_;
    std::optional<int> year_;
    std::optional<std::string> initialSchoolId_;
    bool saving_ = false;
    bool settingYear_ = false;

    Gtk::Box* pickerSlot_ = nullptr;
    Gtk::ComboBoxText* yearSelector_ = nullptr;
    Gtk::Button* close_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* save_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
