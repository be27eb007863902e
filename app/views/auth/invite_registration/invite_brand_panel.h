#pragma once
// The brand side of the registration page: the logo card, the inviter's own
// words as a quotation, and the panel in the brand colour shown beside the
// steps on wide windows.
#include <gtkmm/box.h>

#include "app/repositories/invite/invite_model.h"

namespace quorvane {

// The invitation carries a message of the inviter that is not blank.
bool inviteHasInviterMessage(const InviteModel* invite);

// The logo on a white card, `height` pixels high.
class InviteLogoCard : public Gtk::Box {
public:
    explicit InviteLogoCard(int height);
};

// The inviter's message as an italic quotation with a bar on its left: on a
// light tint for the welcome step, or in white on the brand panel. Nothing
// shows without a message.
class InviteInviterMessageBlock : public Gtk::Box {
public:
    static constexpr const char* kName = "inviteOnboarding.inviterMessage";
    InviteInviterMessageBlock(const InviteModel* invite, bool onBrand = false);
};

class InviteBrandPanel : public Gtk::Box {
public:
    static constexpr const char* kName = "inviteOnboarding.brandContent";
    explicit InviteBrandPanel(const InviteModel* invite);
};

}  // namespace quorvane
