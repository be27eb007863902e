#pragma once
// Invitations: the list, a new one and an invitation link opened signed in.
#include <optional>
#include <string>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct InvitesListPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "invites";
    QV_ROUTE_COMMON(InvitesListPageRoute);
};

struct CreateInvitePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "create-invite";
    std::optional<std::string> contextType;
    std::optional<std::string> contextId;
    QV_ROUTE_COMMON(CreateInvitePageRoute);
};

struct AuthedInviteLinkPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "authed-invite-link";
    std::string inviteId;
    QV_ROUTE_COMMON(AuthedInviteLinkPageRoute);
};

}  // namespace quorvane
