#pragma once
// "Add credential" and "Edit credential": the type and its topic, name,
// issuer, jurisdiction, a new number, the dates, the status and the
// attached document; a new training or CPR card can be read from its
// certificate.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/config/router/records/credentials.h"
#include "app/models/credential_vault/vault_records.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Label;
}  // namespace Gtk

namespace quorvane {

// What the form holds, apart from its three text inputs' widgets.
struct CredentialFormValues {
    std::string name;
    std::string issuer;
    std::string number;
    std::optional<std::string> kind;
    std::optional<std::string> trainingTopic;
    std::string jurisdiction = "NC";
    std::optional<std::string> issuedOn;
    std::optional<std::string> expiresOn;
    std::optional<std::string> extraDate;
    std::string status = "active";
    std::optional<std::string> documentId;
    std::optional<std::string> documentLabel;
};

CredentialFormValues initialCredentialForm(const std::optional<VaultCredential>& editing,
                                           const std::optional<CredentialFormPreset>& preset,
                                           const std::optional<std::string>& initialKind);
// The type options: the personal kinds, then the chosen kind when the
// catalog has it elsewhere.
std::vector<CredentialKind> credentialTypeOptions(const VaultCatalog& catalog, const std::optional<std::string>& kind);
// The catalog's jurisdictions (or "NC"), then the current one, each once.
std::vector<std::string> credentialJurisdictionOptions(const VaultCatalog& catalog, const std::string& current);
// A new kind: its default issuer over an empty or the old default one, the
// extra date of the edited credential, no expiry for a kind that does not
// expire, no topic outside trainings.
void applyCredentialKind(CredentialFormValues& values, const VaultCatalog& catalog, std::optional<std::string> kind,
                         const std::optional<VaultCredential>& editing);
// The create body leaves out what is null; the edit body sends it, so a
// field emptied there is cleared. A blank number is never sent.
nlohmann::ordered_json credentialFormBody(const CredentialFormValues& values, const VaultCatalog& catalog,
                                          const std::optional<VaultCredential>& editing);

class CredentialFormPage : public Gtk::Box {
public:
    using Upload = std::function<platform::Future<std::optional<VaultDocument>>(
        Gtk::Widget& context, const std::string& proposedTitle, const std::string& heading)>;
    struct Hooks {
        // Leaves the page; true after a save.
        std::function<void(bool saved)> pop;
        // The document dialog; the vault's own when empty.
        Upload upload;
    };
    CredentialFormPage(platform::ProviderContainer& container, std::optional<VaultCredential> editing,
                       std::optional<CredentialFormPreset> preset, std::optional<std::string> initialKind,
                       Hooks hooks);
    ~CredentialFormPage() override;

    // "loading", "error" or "form".
    const std::string& shownState() const { return state_; }
    const CredentialFormValues& values() const { return values_; }
    bool saving() const { return saving_; }
    bool scanning() const { return scanning_; }
    const std::optional<std::string>& saveError() const { return saveError_; }
    // The last notice shown.
    const std::string& lastNotice() const { return lastNotice_; }
    Gtk::Entry& nameEntry() { return name_; }
    Gtk::Entry& issuerEntry() { return issuer_; }
    Gtk::Entry& numberEntry() { return number_; }
    Gtk::ComboBoxText* typeChoice() const { return type_; }
    Gtk::ComboBoxText* topicChoice() const { return topic_; }
    Gtk::Button* saveButton() const { return save_; }
    Gtk::Button* scanButton() const { return scan_; }
    Gtk::Button* attachButton() const { return attach_; }
    bool showsExpiry() const { return expiryShown_; }

    void chooseKind(std::optional<std::string> kind);
    void attach();
    void scan();
    void save();

private:
    void render();
    void renderForm(const VaultCatalog& catalog);
    void rebuildSoon();
    void readInputs();
    void notice(const std::string& text);
    Upload uploader();

    platform::ProviderContainer& container_;
    std::optional<VaultCredential> editing_;
    Hooks hooks_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription catalogWatch_;
    CredentialFormValues values_;
    std::string state_;
    bool saving_ = false;
    bool scanning_ = false;
    bool issuerDefaultApplied_ = false;
    bool typeMissing_ = false;
    bool expiryShown_ = false;
    std::optional<std::string> saveError_;
    std::string lastNotice_;
    Gtk::Entry name_;
    Gtk::Entry issuer_;
    Gtk::Entry number_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ComboBoxText* type_ = nullptr;
    Gtk::ComboBoxText* topic_ = nullptr;
    Gtk::Button* save_ = nullptr;
    Gtk::Button* scan_ = nullptr;
    Gtk::Button* attach_ = nullptr;
};

}  // namespace quorvane
