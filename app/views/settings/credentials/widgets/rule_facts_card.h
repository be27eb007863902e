#pragma once
// "About you": the facts that decide which renewal requirements apply,
// each change saved at once with its status beside the title.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/models/credential_vault/vault_records.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class ComboBoxText;
}

namespace quorvane {

enum class RuleFactsSaveState { idle, saving, saved, failed };

// The drop-downs' keys, with the revision that rebuilds them.
std::string prescribesKey(const CredentialRuleProfile& profile, int revision);
std::string facultyKey(const CredentialRuleProfile& profile, int revision);
// "yes", "no" or "unanswered" into the profile; the faculty status as chosen.
CredentialRuleProfile withPrescribes(CredentialRuleProfile profile, const std::string& answer);
CredentialRuleProfile withFaculty(CredentialRuleProfile profile, const std::optional<std::string>& status);

class RuleFactsCard : public Gtk::Box {
public:
    explicit RuleFactsCard(platform::ProviderContainer& container);
    ~RuleFactsCard() override;

    RuleFactsSaveState saveState() const { return saveState_; }
    int revision() const { return revision_; }
    // The status's text ("", "Saving...", "Saved", "Not saved").
    std::string statusText() const;
    Gtk::ComboBoxText* prescribesChoice() const { return prescribes_; }
    Gtk::ComboBoxText* facultyChoice() const { return faculty_; }
    const std::string& lastNotice() const { return lastNotice_; }

    void send(CredentialRuleProfile profile);

private:
    void render();
    void renderStatus();

    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription watch_;
    RuleFactsSaveState saveState_ = RuleFactsSaveState::idle;
    int revision_ = 0;
    std::string lastNotice_;
    Gtk::Box status_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box fields_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::ComboBoxText* prescribes_ = nullptr;
    Gtk::ComboBoxText* faculty_ = nullptr;
};

}  // namespace quorvane
