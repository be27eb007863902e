#pragma once
// "Sharing with practices": a switch per practice the member belongs to,
// then per practice left that still holds the consent, granting or
// withdrawing the sharing of credential names and expiry dates.
#include <gtkmm/box.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "app/models/space/space_model.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Switch;
}

namespace quorvane {

// The rows: every practice by its name, then every consent whose space is
// not among them, named by the consent or "Practice".
std::vector<std::pair<std::string, std::string>> sharingRows(const std::vector<SpaceModel>& practices,
                                                             const std::vector<SharingConsent>& consents);

class SharingCard : public Gtk::Box {
public:
    explicit SharingCard(platform::ProviderContainer& container);
    ~SharingCard() override;

    // The row's switch, by space id; null when there is no such row.
    Gtk::Switch* switchFor(const std::string& spaceId) const;
    bool sending(const std::string& spaceId) const { return busy_.count(spaceId) > 0; }
    const std::string& lastNotice() const { return lastNotice_; }

    void toggle(const std::string& spaceId, bool share);
    void retry();

private:
    void render();

    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription consentsWatch_;
    platform::ProviderSubscription practicesWatch_;
    std::set<std::string> busy_;
    std::string lastNotice_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 8};
    std::vector<std::pair<std::string, Gtk::Switch*>> switches_;
};

}  // namespace quorvane
