#pragma once
// One CE entry added by hand, added as faculty credit, edited, or a drafted
// entry checked against its certificate and confirmed. The fields are
// checked when the member saves; a save or a discard closes the page with
// true, a failure keeps what was typed and shows why under the form.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/settings/credentials/ce_entry_form_rules.h"
#include "app/views/settings/credentials/widgets/credential_document_upload.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CButton;
class CDropdownCore;
class InputField;
class VaultDateField;

class CeEntryFormPage : public Gtk::Box {
public:
    struct Options {
        // Closes the page with its result; the router's pop when unset.
        std::function<void(bool)> close;
        // Where an attached certificate is picked; the system's dialog when unset.
        VaultFilePicker pickFile;
        // None: the local calendar's today.
        std::function<platform::CivilDate()> today;
    };
    CeEntryFormPage(platform::ProviderContainer& container, CeFormMode mode, std::optional<CeEntry> entry,
                    std::optional<CeExtraction> reading, Options options = {});
    ~CeEntryFormPage() override;

    CeFormMode mode() const { return mode_; }
    // "loading", "error" or "form".
    const std::string& shownState() const { return state_; }
    // The fields as they stand now.
    CeEntryFormValues values() const;
    bool busy() const { return busy_; }
    const std::optional<std::string>& errorText() const { return error_; }

    platform::Future<void> save();
    platform::Future<void> attach();
    platform::Future<void> discard();

    // Tests: the parts, once the form is shown.
    InputField& field(const std::string& key);
    VaultDateField& dateField() { return *date_; }
    CButton& mainButton() { return *main_; }
    Gtk::Button* discardButton() const { return discard_; }
    Gtk::Button* attachButton() const { return attach_; }
    CDropdownCore* categoryDropdown() const { return categoryDropdown_; }
    CDropdownCore* formatDropdown() const { return formatDropdown_; }
    const std::vector<std::pair<std::string, std::string>>& categoryChoices() const { return categories_; }
    const std::vector<std::string>& formatChoices() const { return formats_; }
    void chooseCategory(const std::string& key);
    void chooseFormat(const std::optional<std::string>& key);
    const Gtk::Label& categoryError() const { return categoryError_; }

private:
    void render();
    void buildForm(const VaultCatalog& catalog);
    void rebuildChoices(const VaultCatalog& catalog);
    void setBusy(bool busy);
    void setError(std::optional<std::string> error);
    void refreshCertificateRow();
    void finish();

    platform::ProviderContainer& container_;
    CeFormMode mode_;
    std::optional<CeEntry> entry_;
    std::optional<CeExtraction> reading_;
    Options options_;
    CeEntryFormValues initial_;
    std::optional<std::string> category_;
    std::optional<std::string> format_;
    std::optional<std::string> documentId_;
    std::optional<std::string> completedOn_;
    bool busy_ = false;
    std::optional<std::string> error_;
    std::string state_;
    std::vector<std::pair<std::string, std::string>> categories_;
    std::vector<std::string> formats_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box* column_ = nullptr;
    InputField* title_ = nullptr;
    InputField* provider_ = nullptr;
    InputField* sponsor_ = nullptr;
    InputField* instructor_ = nullptr;
    InputField* hours_ = nullptr;
    VaultDateField* date_ = nullptr;
    Gtk::Box categorySlot_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Box formatSlot_{Gtk::ORIENTATION_VERTICAL, 4};
    CDropdownCore* categoryDropdown_ = nullptr;
    CDropdownCore* formatDropdown_ = nullptr;
    Gtk::Label categoryError_;
    Gtk::Label certificateText_;
    Gtk::Label attachText_;
    Gtk::Button* attach_ = nullptr;
    Gtk::Label errorLabel_;
    CButton* main_ = nullptr;
    Gtk::Button* discard_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
