#pragma once
// The heading of one organization membership: the position pill of its
// title over the role and detail line.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "app/models/organization/organization_membership_model.h"

namespace quorvane {

class PositionPill;

class MembershipPositionHeading : public Gtk::Box {
public:
    // `detailClass`: the style class of the detail line's text.
    MembershipPositionHeading(const OrganizationMembershipModel& membership, const std::string& detail,
                              std::string detailClass = "text-body-small");

    // The role label and the detail, trimmed, joined by " · " when both are there.
    static std::string detailLine(const OrganizationMembershipModel& membership, const std::string& detail);
    // Students, residents and alumni never lead with a title; others when
    // they have one.
    static bool leadsWithTitle(const OrganizationMembershipModel& membership);

    PositionPill& pill() { return *pill_; }
    // None when the detail line is empty.
    Gtk::Label* detail() { return detail_; }

private:
    PositionPill* pill_ = nullptr;
    Gtk::Label* detail_ = nullptr;
};

}  // namespace quorvane
