#pragma once
// A new CE offering of a space: its fields, checked when it is submitted,
// and "Create offering"; a created offering closes the page with true.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/views/spaces/ce_offerings/ce_offering_rules.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CButton;
class InputField;
class VaultDateField;
template <class T>
class CDropdownButton;

class CeOfferingFormPage : public Gtk::Box {
public:
    CeOfferingFormPage(platform::ProviderContainer& container, std::string spaceId);
    ~CeOfferingFormPage() override;

    // The draft as the fields hold it now.
    CeOfferingDraft draft() const;
    // Checks every field and, when all pass, creates the offering.
    platform::Future<void> save();

    // Tests: the parts.
    InputField& field(const std::string& jsonKey);
    VaultDateField& dateField() { return *date_; }
    CButton& createButton() { return *create_; }
    const Gtk::Label& errorLabel() const { return error_; }
    const std::vector<std::pair<std::string, std::string>>& categoryChoices() const { return choices_; }
    void chooseCategory(const std::string& id);
    bool saving() const { return saving_; }

private:
    void rebuildCategories();
    void setSaving(bool saving);
    void setError(std::optional<std::string> error);

    platform::ProviderContainer& container_;
    std::string spaceId_;
    std::vector<std::pair<std::string, std::string>> choices_;
    std::string category_ = "clinical";
    bool saving_ = false;
    InputField* title_ = nullptr;
    InputField* sponsor_ = nullptr;
    InputField* instructors_ = nullptr;
    InputField* location_ = nullptr;
    InputField* hours_ = nullptr;
    InputField* signer_ = nullptr;
    InputField* approval_ = nullptr;
    VaultDateField* date_ = nullptr;
    Gtk::Box categorySlot_{Gtk::ORIENTATION_VERTICAL, 4};
    CDropdownButton<std::string>* category_dropdown_ = nullptr;
    Gtk::Label error_;
    CButton* create_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
