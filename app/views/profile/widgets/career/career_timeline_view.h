#pragma once
// A member's career as a vertical timeline: one node on a drawn rail per
// entry, locum tenens groups that open on a tap, and for the member a menu
// per position and a footer listing the roles hidden from the profile.
// The view changes nothing itself; every choice goes to its handler.
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/views/profile/utils/career_timeline.h"
#include "platform/async/future.h"

namespace platform {
class Clock;
}

namespace quorvane {

enum class CareerRowAction : std::uint8_t { hide, show, showSeparately, groupAgain };

using CareerRowActionHandler =
    std::function<platform::Future<void>(CareerRowAction, std::vector<OrganizationMembershipModel>)>;

// The items a position's options menu offers, in order.
std::vector<CareerRowAction> careerRowMenuActions(const CareerPosition& position);
// "Hide from profile", "Show as its own entry", "Group with other locum tenens roles".
std::string careerRowActionLabel(CareerRowAction action, OrganizationRoleType role);
// "2 roles are hidden from your profile. Only you can see this."
std::string careerHiddenRolesLine(std::size_t count);

class CareerTimelineView : public Gtk::Box {
public:
    struct Params {
        CareerTimeline timeline;
        CareerPlaces places;
        bool canEdit = false;
        // None: no menus and no footer.
        CareerRowActionHandler onRowAction{};
    };
    CareerTimelineView(Params params, const platform::Clock& clock);

private:
    Gtk::Widget* organizationEntry(const CareerTimelineEntry& entry);
    Gtk::Widget* groupEntry(const CareerTimelineEntry& entry);
    Gtk::Widget* rowMenu(const CareerPosition& position);
    Gtk::Widget* hiddenFooter();
    std::string positionMeta(const CareerPosition& position) const;
    std::optional<std::string> cityOf(const std::optional<std::string>& id) const;
    bool menus() const { return params_.canEdit && static_cast<bool>(params_.onRowAction); }

    Params params_;
    const platform::Clock& clock_;
};

}  // namespace quorvane
