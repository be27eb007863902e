#pragma once
// One group of the member's profile credentials on the edit-profile page:
// cards with their menus, the add button, and one-button import of the
// licences and degrees the NPI record lists that the profile lacks. It
// keeps nothing of its own; every change goes through the store.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/credential/credential_model.h"
#include "app/services/npi/npi_provider_info.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace platform {
class Clock;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

class CredentialsSection : public Gtk::Box {
public:
    struct Params {
        std::vector<std::string> allowedTypes;
        std::string title;
        std::string description;
        std::string icon;
        std::optional<std::vector<ProfessionalLicense>> npiLicenses;
        std::optional<std::string> npiCredential;
        // None: the system clock.
        const platform::Clock* clock = nullptr;
    };
    // The Education tab's "Degrees".
    static Params degrees(std::optional<std::string> npiCredential);
    // The Career tab's "Licenses & Certifications".
    static Params licensesAndCertifications(std::optional<std::vector<ProfessionalLicense>> npiLicenses);

    CredentialsSection(platform::ProviderContainer& container, Params params);
    ~CredentialsSection() override;

    platform::Future<void> importLicenses();
    platform::Future<void> importDegrees();
    // "edit", "link", "change_link", "unlink" or "delete".
    platform::Future<void> handleMenuAction(CredentialModel credential, std::string action);
    platform::Future<void> openAdd();

    // What the section offers from the NPI record now.
    const std::vector<ProfessionalLicense>& unimportedLicenses() const { return licenses_; }
    const std::vector<std::string>& unimportedDegrees() const { return degrees_; }
    const std::vector<CredentialModel>& listed() const { return listed_; }

private:
    void show(const platform::AsyncValue<std::vector<CredentialModel>>& state);
    void clear();
    Gtk::Widget* card(const CredentialModel& credential);
    Gtk::Widget* licensesBanner();
    Gtk::Widget* degreesBanner();
    platform::Future<void> confirmDelete(CredentialModel credential);
    platform::Future<void> confirmUnlink(CredentialModel credential);
    platform::Future<std::vector<CredentialModel>> latestList();
    bool allows(const std::string& type) const;

    platform::ProviderContainer& container_;
    Params params_;
    std::vector<CredentialModel> listed_;
    std::vector<ProfessionalLicense> licenses_;
    std::vector<std::string> degrees_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
