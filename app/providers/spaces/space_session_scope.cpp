#include "app/providers/spaces/space_session_scope.h"

#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/services/auth/session/session_end.h"
#include "platform/state/providers.h"

namespace quorvane {

void addSpaceSessionScopedProviders(SessionScopedProviders& into) {
    putSessionScopedProviders(into, {
        sessionScoped(isQuorvaneAdminProvider),
        sessionScoped(canCreateSpaceProvider),
        sessionScopedFamily(spaceRoleLookupProvider),
        sessionScopedFamily(canManageSpaceProvider),
        sessionScopedFamily(canInviteMembersProvider),
        sessionScopedFamily(canRemoveMembersProvider),
        sessionScopedFamily(canAssignAdminsProvider),
        sessionScopedFamily(isSpaceMemberProvider),
    });
}

}  // namespace quorvane
