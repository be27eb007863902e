#pragma once
// The role an invitation sets, shown on the role step as a chosen card the
// person cannot change: the badge "Set by your inviter", the role's name,
// and the job title and "Licensed clinician" lines where they apply.
#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "app/repositories/invite/invite_model.h"

namespace quorvane {

// The lines under the role's name.
std::vector<std::string> inviteRoleCardLines(const InviteModel* invite);
// What assistive technology reads for the whole card.
std::string inviteRoleCardLabel(const InviteModel* invite);

class InviteRoleCard : public Gtk::Box {
public:
    static constexpr const char* kName = "inviteOnboarding.roleCard";
    explicit InviteRoleCard(const InviteModel* invite);
};

}  // namespace quorvane
