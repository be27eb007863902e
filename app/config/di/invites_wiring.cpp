#include "app/config/di/feature_wiring.h"

#include <gtkmm/button.h>

#include "app/views/invites/text_invite/text_invite.h"
#include "app/views/spaces/widgets/space_invites_body.h"

namespace quorvane {

// Invitations: a space's open invitations get their text-message button.
void wireInvites(FeatureWiring& wiring) {
    wiring.overrides.push_back(textInviteButtonProvider.overrideWithValue(
        [](platform::ProviderContainer& container, const TextInviteButtonRequest& request) -> Gtk::Widget* {
            return Gtk::make_managed<TextInviteRowButton>(container, request.invite, request.spaceName,
                                                          request.compact);
        }));
}

}  // namespace quorvane
