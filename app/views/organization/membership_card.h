#pragma once
// One of the member's affiliations: the organization's icon, name and
// place, the role with title and department, the primary one outlined, and
// a menu of what the page can do with it. Tapping the card does nothing.
#include <gtkmm/box.h>
#include <gtkmm/menubutton.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Label;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MIcon;

// "Faculty • Associate Professor • Endodontics", empty parts left out.
std::string membershipCardSubtitle(const OrganizationMembershipModel& membership);
// The menu's entries: "Set as Primary" unless it is the primary one, "Edit", "Remove".
std::vector<std::string> membershipCardMenuEntries(const OrganizationMembershipModel& membership);

class MembershipCard : public Gtk::Box {
public:
    struct Actions {
        std::function<void()> setPrimary;
        std::function<void()> edit;
        std::function<void()> remove;
    };
    MembershipCard(platform::ProviderContainer& container, OrganizationMembershipModel membership, Actions actions);
    ~MembershipCard() override;

    const OrganizationMembershipModel& membership() const { return membership_; }
    Gtk::MenuButton& menu() { return menu_; }
    std::string heading() const;
    // Runs the menu entry with that text, as a click on it does.
    bool choose(const std::string& entry);

private:
    void render(const std::optional<OrganizationModel>& organization, const char* state);

    OrganizationMembershipModel membership_;
    Actions actions_;
    MIcon* icon_ = nullptr;
    Gtk::Box* badge_ = nullptr;
    Gtk::Label* name_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    Gtk::Box* location_ = nullptr;
    Gtk::Label* locationText_ = nullptr;
    Gtk::MenuButton menu_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
