#pragma once
// "ColleaguePicker": which person Veska should use, among people a server
// tool returned; for invitations the member may also add e-mail addresses,
// each a choice of its own.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

// One or more characters that are neither white space nor "@", an "@", more
// such, a full stop and at least two such, and nothing else.
bool veskaLooksLikeEmail(const std::string& text);
std::vector<VeskaPickerOption> veskaColleaguePickerOptions(const nlohmann::ordered_json& properties,
                                                           const std::vector<std::string>& emails);

class VeskaColleaguePicker : public Gtk::Box {
public:
    VeskaColleaguePicker(nlohmann::ordered_json properties, std::function<void(VeskaPickerSelection)> commit);

    VeskaPickerShell& card() { return *card_; }
    Gtk::Entry* emailField() { return email_; }
    Gtk::Button* addButton() { return add_; }
    Gtk::Label* helpLine() { return help_; }
    const std::vector<std::string>& emails() const { return emails_; }
    void addEmail();

private:
    void handleSubmit(VeskaPickerSelection selection);

    nlohmann::ordered_json properties_;
    std::function<void(VeskaPickerSelection)> commit_;
    std::vector<std::string> emails_;
    std::vector<std::string> preselected_;
    VeskaPickerShell* card_ = nullptr;
    Gtk::Entry* email_ = nullptr;
    Gtk::Button* add_ = nullptr;
    Gtk::Label* help_ = nullptr;
};

platform::genui::CatalogItem buildColleaguePickerItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
