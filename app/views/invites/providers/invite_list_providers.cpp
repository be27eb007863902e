#include "app/views/invites/providers/invite_list_providers.h"

#include "app/providers/spaces/spaces_data_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "platform/state/future_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::FutureProvider<std::vector<InviteModel>> invitesDataProvider(
    "invitesDataProvider",
    [](platform::Ref ref) {
        std::shared_ptr<InviteRepository> repository = ref.watch(inviteRepositoryProvider);
        return repository->getAllInvites();
    },
    platform::Lifetime::kept);

const platform::FutureProvider<std::vector<InviteModel>> pendingInviteRecoveryProvider(
    "pendingInviteRecoveryProvider", [](platform::Ref ref) -> platform::Future<std::vector<InviteModel>> {
        const std::optional<std::string> memberId = ref.watch(currentUserIdProvider);
        if (!memberId || memberId->empty()) co_return std::vector<InviteModel>{};
        std::shared_ptr<InviteRepository> repository = ref.watch(inviteRepositoryProvider);
        auto pending = repository->getPendingInvites();
        std::vector<InviteModel> invites = co_await std::move(pending);
        co_return invites;
    });

const platform::NotifierProvider<CreateSpaceInviteAction> createSpaceInviteActionProvider(
    "createSpaceInviteActionProvider");

platform::Future<std::optional<CreateSpaceInviteResult>> CreateSpaceInviteAction::create(
    std::string email, std::string inviterMessage, nlohmann::ordered_json metadata,
    std::optional<std::string> npiPrefill, std::string roleOnAccept, std::string spaceId) {
    // Held across the wait: a sign-out drops the notifier meanwhile.
    auto self = shared_from_this();
    platform::ProviderContainer& container = ref().container();
    const std::uint64_t scope = container.sessionScope();
    std::shared_ptr<InviteRepository> repository = ref().read(inviteRepositoryProvider);
    auto creating = repository->createSpaceInvite(std::move(email), std::move(inviterMessage), std::move(metadata),
                                                  std::move(npiPrefill), std::move(roleOnAccept), spaceId);
    std::optional<CreateSpaceInviteResult> result = co_await std::move(creating);
    // Another member's session has fresh lists of its own: leave them be.
    if (result && container.sessionScope() == scope) invalidateSpaceInvitesCache(container, spaceId);
    if (self->mounted()) self->setState(result ? std::optional<InviteModel>(result->invite) : std::nullopt);
    co_return result;
}

void refreshAfterInviteAcceptance(platform::ProviderContainer& container, const std::optional<std::string>& memberId) {
    platform::invalidate(container, invitesDataProvider);
    platform::invalidate(container, pendingInviteRecoveryProvider);
    platform::invalidate(container, spacesDataProvider);
    platform::invalidate(container, userMembershipsProvider);
    platform::invalidate(container, currentUserControllerProvider);
    platform::invalidate(container, currentUserProvider);
    platform::invalidate(container, currentUserDisplayNameProvider);
    platform::invalidate(container, currentUserProfessionalNameProvider);
    platform::invalidate(container, currentUserEmailProvider);
    platform::invalidate(container, currentUserPhotoProvider);
    platform::invalidate(container, currentUserPhotoModelProvider);
    platform::invalidate(container, mySpaceTreeProvider);
    if (memberId && !memberId->empty()) platform::invalidate(container, userSpacesProvider(*memberId));
}

}  // namespace quorvane
