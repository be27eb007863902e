#pragma once
// The state-container side of user management: the service, and the two
// notifiers through which pages run a bulk action or send a platform
// invitation. All auto-disposed: the last outcome goes with its notifier.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/admin/user_management_models.h"
#include "app/models/user/user_model.h"
#include "app/services/user_management_service.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_family.h"
#include "platform/state/providers.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<UserManagementService>> userManagementServiceProvider;

// Starts as data holding none; a call goes loading, then data or error.
// Never throws: the caller reads the outcome from the state afterwards.
class BulkUserOperations : public platform::AsyncNotifier<std::optional<BulkOperationResponse>>,
                           public std::enable_shared_from_this<BulkUserOperations> {
public:
    platform::Future<std::optional<BulkOperationResponse>> build() override;
    platform::Future<void> performBulkOperation(std::string action, std::vector<std::string> userIds,
                                                std::optional<std::string> newRole);
};

// The inviter is the signed-in member. Gives its new state as well.
class UserInvitation : public platform::AsyncNotifier<std::optional<InviteResponse>>,
                       public std::enable_shared_from_this<UserInvitation> {
public:
    using State = platform::AsyncValue<std::optional<InviteResponse>>;
    platform::Future<std::optional<InviteResponse>> build() override;
    // `request.invitingUser` is replaced by the signed-in member's id.
    platform::Future<State> inviteUser(PlatformInviteRequest request);
};

extern const platform::AsyncNotifierProvider<BulkUserOperations> bulkUserOperationsProvider;
extern const platform::AsyncNotifierProvider<UserInvitation> userInvitationProvider;

// Invalidated after a successful bulk action and a successful invitation.
// The first page of accounts, keyed by whether internal accounts are included.
extern const platform::FutureProviderFamily<std::vector<UserModel>, bool> managedUsersProvider;
// The invitations the search text finds (first page).
extern const platform::FutureProviderFamily<std::vector<AdminInviteModel>, std::string> inviteListProvider;

}  // namespace quorvane
