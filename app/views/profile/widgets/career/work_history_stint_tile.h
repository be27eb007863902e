#pragma once
// One work-history stint as an expandable row of an organization card: the
// role, where it applies, its dates and whether it is current; expanded,
// its locations, each opening the membership behind it, and "Edit position".
// The tile only shows and reports taps.
#include <gtkmm/box.h>
#include <gtkmm/expander.h>

#include <functional>
#include <string>
#include <vector>

#include "app/views/profile/utils/work_history.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The membership a location row opens: the first whose organization is the
// location or whose inherited locations hold it, else the stint's first.
const OrganizationMembershipModel& workHistoryMembershipFor(const WorkHistoryStint& stint,
                                                            const std::string& locationId);

class WorkHistoryStintTile : public Gtk::Box {
public:
    WorkHistoryStintTile(platform::ProviderContainer& container, WorkHistoryStint stint,
                         std::function<void(const OrganizationMembershipModel&)> onEdit);

    Gtk::Expander& expander() { return expander_; }

private:
    WorkHistoryStint stint_;
    std::function<void(const OrganizationMembershipModel&)> onEdit_;
    Gtk::Expander expander_;
};

}  // namespace quorvane
