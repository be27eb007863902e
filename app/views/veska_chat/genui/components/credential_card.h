#pragma once
// "CredentialCard": the licences, registrations and certifications on the
// member's profile with the standing the server gave them, and, when Veska
// names an add tool, a short form whose review only previews the addition;
// the action card's confirmation is what writes it. The card never works a
// standing out itself and always shows the verification disclaimer.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/views/veska_chat/genui/veska_write_flow.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class VeskaActionCard;

struct VeskaCredential {
    int index = 0;
    std::optional<std::string> id;
    std::string type;    // "license", "dea", "npi" or "cert"
    std::string number;  // never empty
    std::string status;  // "valid", "expiring", "expired" or "unverified"
    std::optional<std::string> state;
    std::optional<std::string> issued;
    std::optional<std::string> expires;

    // None for an element that is not an object or has no number.
    static std::optional<VeskaCredential> fromJson(const nlohmann::ordered_json& element, int index);
    static std::string typeLabel(const std::string& type);
};


class VeskaCredentialCard : public Gtk::Box {
public:
    static constexpr const char* kEmpty = "Nothing on file yet.";
    static constexpr const char* kDefaultVerifyNote =
        "Quorvane does not verify credentials. Check each one with your state board or the issuing authority.";
    static constexpr const char* kNumberMissing = "Enter the number as it appears on the credential.";
    static constexpr const char* kBadDate = "Enter the date as YYYY-MM-DD.";

    VeskaCredentialCard(const nlohmann::ordered_json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool);
    ~VeskaCredentialCard() override;

    VeskaWritePhase phase() const { return flow_.phase(); }
    VeskaWriteFlow& flow() { return flow_; }
    // The add form is open (from "Add" on, also while its proposal is held).
    bool formOpen() const { return formOpen_; }
    const std::vector<VeskaCredential>& credentials() const { return credentials_; }
    const std::string& verifyNote() const { return verifyNote_; }
    const std::optional<std::string>& error() const { return flow_.error(); }
    bool offersAdd() const { return !addTool_.empty(); }
    nlohmann::ordered_json arguments() const;
    void startAdding();
    platform::Future<void> submit();

    Gtk::ComboBoxText& typeField() { return type_; }
    Gtk::Entry& numberField() { return number_; }
    Gtk::Entry& stateField() { return state_; }
    Gtk::Entry& expiresField() { return expires_; }
    Gtk::Button* addButton() const { return add_; }
    Gtk::Button* submitButton() const { return &controls_.reviewButton(); }
    Gtk::Button* editButton() const { return &controls_.editButton(); }
    VeskaActionCard* actionCard() const { return controls_.card(); }
    const std::optional<std::string>& numberError() const { return numberError_; }
    const std::optional<std::string>& dateError() const { return dateError_; }

private:
    Gtk::Widget* row(const VeskaCredential& c);
    bool validate();
    void refresh();

    std::vector<VeskaCredential> credentials_;
    std::string addTool_;
    std::string verifyNote_;
    bool formOpen_ = false;
    std::optional<std::string> numberError_;
    std::optional<std::string> dateError_;
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::ComboBoxText type_;
    Gtk::Entry number_;
    Gtk::Entry state_;
    Gtk::Entry expires_;
    Gtk::Label numberErrorLine_;
    Gtk::Label dateErrorLine_;
    Gtk::Label errorLine_;
    Gtk::Button* add_ = nullptr;
    VeskaWriteControls controls_;
    VeskaWriteFlow flow_;
};

platform::genui::CatalogItem buildCredentialCardItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
