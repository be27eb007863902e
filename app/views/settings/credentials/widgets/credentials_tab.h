#pragma once
// The Credentials tab: the member's credentials, then the five trainings a
// practice usually asks for, each with its state and an "Add" when missing.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/records/credentials.h"
#include "app/models/credential_vault/vault_records.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/time/civil_date.h"

namespace Gtk {
class Button;
}

namespace quorvane {

struct CredentialsListActions {
    std::function<void(const VaultCredential&)> open;
    std::function<void()> add;
    std::function<void(const TrainingSlot&)> addTraining;
};

// The form's starting values for a slot's training.
CredentialFormPreset presetFor(const TrainingSlot& slot);

// A title in the medium title style, with an optional button at the end.
class VaultSectionTitle : public Gtk::Box {
public:
    explicit VaultSectionTitle(const std::string& title, Gtk::Widget* button = nullptr);
};

class CredentialListTile : public Gtk::Box {
public:
    CredentialListTile(const VaultCredential& credential, std::function<void()> onTap);
    // "No expiration date", "Expired Mar 1, 2026" or "Expires Mar 1, 2026".
    static std::string expiryText(const VaultCredential& credential);
    // Name, jurisdiction and masked number, those present, joined by " · ".
    static std::string detailText(const VaultCredential& credential);
    Gtk::Button& row() const { return *row_; }

private:
    Gtk::Button* row_ = nullptr;
};

class TrainingStatusTile : public Gtk::Box {
public:
    TrainingStatusTile(const TrainingSlot& slot, const TrainingStatus& status,
                       std::function<void(const VaultCredential&)> onOpen, std::function<void()> onAdd);
    // "Not on file", "No expiration date", "Expired …" or "Expires …".
    static std::string subtitleOf(const TrainingStatus& status);
    // The row's button; none for a missing training.
    Gtk::Button* row() const { return row_; }
    Gtk::Button* addButton() const { return add_; }

private:
    Gtk::Button* row_ = nullptr;
    Gtk::Button* add_ = nullptr;
};

class CredentialsList : public Gtk::Box {
public:
    CredentialsList(const std::vector<VaultCredential>& credentials, const platform::CivilDate& today,
                    CredentialsListActions actions);
    bool showsEmptyState() const { return empty_; }
    // The credentials listed under "Credentials", in order.
    const std::vector<std::string>& listedIds() const { return listed_; }

private:
    bool empty_ = false;
    std::vector<std::string> listed_;
};

class CredentialsTab : public Gtk::Box {
public:
    struct Hooks {
        std::function<void(const std::string& credentialId)> openCredential;
        // A new credential, with the slot's values when added for a training.
        std::function<void(std::optional<CredentialFormPreset>)> addCredential;
        // The local date; today's when empty.
        std::function<platform::CivilDate()> today;
    };
    CredentialsTab(platform::ProviderContainer& container, Hooks hooks);
    ~CredentialsTab() override;
    // "loading", "error" or "data".
    const std::string& shownState() const { return state_; }
    CredentialsList* list() const { return list_; }

private:
    void render();

    platform::ProviderContainer& container_;
    Hooks hooks_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription watch_;
    std::string state_;
    CredentialsList* list_ = nullptr;
};

}  // namespace quorvane
