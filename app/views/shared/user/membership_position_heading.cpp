#include "app/views/shared/user/membership_position_heading.h"

#include <gtkmm/stylecontext.h>

#include "app/utils/unicode_text.h"
#include "app/views/shared/user/position_pill.h"

namespace quorvane {

std::string MembershipPositionHeading::detailLine(const OrganizationMembershipModel& membership,
                                                  const std::string& detail) {
    const std::string role = text::trim(membership.roleType.label());
    const std::string rest = text::trim(detail);
    if (role.empty()) return rest;
    if (rest.empty()) return role;
    return role + " · " + rest;
}

bool MembershipPositionHeading::leadsWithTitle(const OrganizationMembershipModel& membership) {
    switch (OrganizationRoleType::Value(membership.roleType)) {
        case OrganizationRoleType::student:
        case OrganizationRoleType::resident:
        case OrganizationRoleType::alumni: return false;
        default: break;
    }
    return membership.title && !text::trim(*membership.title).empty();
}

MembershipPositionHeading::MembershipPositionHeading(const OrganizationMembershipModel& membership,
                                                     const std::string& detail, std::string detailClass)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    set_name("membershipPositionHeading");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
    pill_ = Gtk::make_managed<PositionPill>(membership.title);
    pack_start(*pill_, Gtk::PACK_SHRINK);
    const std::string line = detailLine(membership, detail);
    if (!line.empty()) {
        detail_ = Gtk::make_managed<Gtk::Label>(line);
        detail_->set_name("membershipPositionHeading.detail");
        detail_->set_xalign(0);
        detail_->set_line_wrap(true);
        detail_->set_lines(2);
        detail_->set_ellipsize(Pango::ELLIPSIZE_END);
        if (!detailClass.empty()) detail_->get_style_context()->add_class(detailClass);
        pack_start(*detail_, Gtk::PACK_SHRINK);
        detail_->show();
    }
    show();
}

}  // namespace quorvane
