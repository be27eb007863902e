#pragma once
// The dialog that adds a profile credential or edits one: type, value,
// state and licence number for a licence, an optional expiration date and
// the primary flag. It closes once the store reports the write stored.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential/credential_model.h"
#include "app/views/profile/providers/credentials_provider.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"
#include "platform/ui/pickers.h"

namespace Gtk {
class Button;
class CheckButton;
class ComboBoxText;
class Entry;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
template <class T>
class DialogHandle;
}  // namespace platform

namespace quorvane {

inline constexpr const char* kCredentialSaveFailed = "Couldn't save the credential. Please try again.";

// The label and hint of the value field for a credential type.
std::string credentialValueLabel(const std::string& type);
std::optional<std::string> credentialValueHint(const std::string& type);
// "Professional License", "Certification", "Degree", else the type itself.
std::string credentialTypeLabel(const std::string& type);
// From today to 20 years (7,300 days) ahead.
platform::DateBounds credentialExpirationBounds(platform::CivilDate today);

class CredentialDialog : public Gtk::Box {
public:
    struct Params {
        std::optional<CredentialModel> credential;
        std::vector<std::string> allowedTypes;
        std::optional<std::string> initialType;
    };
    CredentialDialog(platform::ProviderContainer& container, Params params,
                     std::shared_ptr<platform::DialogHandle<bool>> handle);
    ~CredentialDialog() override;

    // True once something was stored.
    static platform::Future<std::optional<bool>> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                                      Params params);

    platform::Future<void> save();
    platform::Future<void> pickExpiration();
    void setType(const std::string& type);
    void setExpiration(std::optional<platform::CivilDate> day);
    // What the date picker is opened with.
    platform::DatePickerOptions expirationPickerOptions() const;
    // What a save sends (after validation).
    CredentialCreate createRequest() const;
    CredentialUpdate updateRequest() const;

    bool editing() const { return params_.credential.has_value(); }
    bool saving() const { return saving_; }
    const std::string& type() const { return type_; }
    const std::optional<platform::CivilDate>& expiration() const { return expiration_; }

    Gtk::ComboBoxText* typeSelector() const { return typeSelector_; }
    Gtk::Label* valueLabel() const { return valueLabel_; }
    Gtk::Entry* valueEntry() const { return value_; }
    Gtk::Label* valueError() const { return valueError_; }
    Gtk::Widget* licenseFields() const { return licenseFields_; }
    Gtk::Entry* stateEntry() const { return state_; }
    Gtk::Entry* numberEntry() const { return number_; }
    Gtk::Button* expirationField() const { return expirationField_; }
    Gtk::CheckButton* primaryCheck() const { return primary_; }
    Gtk::Button* closeButton() const { return close_; }
    Gtk::Button* cancelButton() const { return cancel_; }
    Gtk::Button* saveButton() const { return save_; }

private:
    void refresh();
    void dismiss();

    platform::ProviderContainer& container_;
    Params params_;
    std::weak_ptr<platform::DialogHandle<bool>> handle_;
    std::string type_;
    std::optional<platform::CivilDate> expiration_;
    bool saving_ = false;
    bool settingType_ = false;

    Gtk::ComboBoxText* typeSelector_ = nullptr;
    Gtk::Label* valueLabel_ = nullptr;
    Gtk::Entry* value_ = nullptr;
    Gtk::Label* valueError_ = nullptr;
    Gtk::Widget* licenseFields_ = nullptr;
    Gtk::Entry* state_ = nullptr;
    Gtk::Entry* number_ = nullptr;
    Gtk::Button* expirationField_ = nullptr;
    Gtk::Label* expirationText_ = nullptr;
    Gtk::CheckButton* primary_ = nullptr;
    Gtk::Button* close_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* save_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
