#pragma once
// The switch with which an owner or admin of an organization shows or hides
// its full address. Nothing shows unless the server says the viewer may
// change it; a public ancestor's address covers the organization, and then
// the switch is on and cannot be moved. A refusal hides the tile for good.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/models/organization/organization_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Why the address is public when an ancestor's covers it.
std::string orgAddressPublicInheritedHelperText(const std::string& ancestorName);

// What the tile shows for an organization, its switch's value while a
// change is pending (`override`) and whether one is in flight.
struct OrgAddressPublicLook {
    bool inherited = false;
    bool on = false;
    bool enabled = false;
    std::string title;
    std::string subtitle;
};
OrgAddressPublicLook orgAddressPublicLook(const OrganizationModel& organization, std::optional<bool> override,
                                          bool saving);

class OrgAddressPublicTile : public Gtk::Box {
public:
    static constexpr const char* kSwitchKey = "org_address_public_switch";
    static constexpr const char* kFailedText = "Couldn't change whether your address is public.";

    OrgAddressPublicTile(platform::ProviderContainer& container, std::string organizationId);
    ~OrgAddressPublicTile() override;

    // None until the tile first shows.
    Gtk::Switch* toggle() { return switch_; }
    bool saving() const { return saving_; }
    bool hiddenForGood() const { return hidden_; }
    // The switch's change handler.
    platform::Future<void> set(bool value);

private:
    void build();
    void render();
    // A member's change, its wait and a refusal are that member's: once
    // another session has begun they are dropped. True when they were.
    bool followSession();

    platform::ProviderContainer& container_;
    std::string organizationId_;
    std::optional<OrganizationModel> organization_;
    // The session the state below belongs to.
    std::uint64_t session_ = 0;
    std::optional<bool> override_;
    // The server confirmed no value: the next fresh read decides.
    bool awaitingReload_ = false;
    bool saving_ = false;
    bool hidden_ = false;
    bool reflecting_ = false;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    Gtk::Switch* switch_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
