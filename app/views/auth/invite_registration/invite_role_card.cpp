#include "app/views/auth/invite_registration/invite_role_card.h"

#include <gtkmm/label.h>

#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/auth/invite_registration/invite_step_frame.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

std::vector<std::string> inviteRoleCardLines(const InviteModel* invite) {
    std::vector<std::string> lines;
    if (auto title = inviteJobTitle(invite)) lines.push_back(*title);
    if (inviteShowsLicensedClinicianLine(invite)) lines.emplace_back("Licensed clinician");
    return lines;
}

std::string inviteRoleCardLabel(const InviteModel* invite) {
    std::vector<std::string> parts{"Role: " + inviteRoleName(invite)};
    for (std::string& line : inviteRoleCardLines(invite)) parts.push_back(std::move(line));
    parts.emplace_back("Set by your inviter");
    return text::join(parts, ". ");
}

InviteRoleCard::InviteRoleCard(const InviteModel* invite) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    set_name(kName);
    get_style_context()->add_class("m-card");
    get_style_context()->add_class("selected");
    set_margin_top(4);
    set_margin_bottom(4);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    column->set_margin_start(16);
    auto* badge = Gtk::make_managed<Gtk::Label>("Set by your inviter");
    badge->set_halign(Gtk::ALIGN_START);
    badge->get_style_context()->add_class("invite-role-badge");
    column->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* role = Gtk::make_managed<Gtk::Label>(inviteRoleName(invite));
    role->set_halign(Gtk::ALIGN_START);
    role->set_line_wrap(true);
    role->set_max_width_chars(kInvitePanelChars);
    role->get_style_context()->add_class("text-title-medium");
    role->get_style_context()->add_class("invite-role-name");
    column->pack_start(*role, Gtk::PACK_SHRINK);
    for (const std::string& line : inviteRoleCardLines(invite)) {
        auto* l = Gtk::make_managed<Gtk::Label>(line);
        l->set_halign(Gtk::ALIGN_START);
        l->set_line_wrap(true);
        l->set_max_width_chars(kInvitePanelChars);
        l->get_style_context()->add_class("text-body-medium");
        l->get_style_context()->add_class("dim-label");
        column->pack_start(*l, Gtk::PACK_SHRINK);
    }
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    auto* check = Gtk::make_managed<MIcon>("check_circle", 24);
    check->set_valign(Gtk::ALIGN_CENTER);
    check->set_margin_end(16);
    check->get_style_context()->add_class("invite-role-check");
    pack_start(*check, Gtk::PACK_SHRINK);
    // Read-only and chosen: one node that says so.
    a11y::merge(*this, inviteRoleCardLabel(invite));
    a11y::setSelection(*this, true, true);
}

}  // namespace quorvane
