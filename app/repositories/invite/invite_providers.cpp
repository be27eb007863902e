#include "app/repositories/invite/invite_providers.h"

#include "app/api/vexo_instance.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/grpc/contract/invite_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/state/cache_for.h"
#include "platform/state/future_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<InviteRepository>> inviteRepositoryProvider(
    "inviteRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<InviteRepository> {
        // A client asked for at each call; none without a channel, which the
        // dispatcher serves over REST.
        ChannelInviteGrpc grpc(grpcClientSupplier<InviteServiceClient>(ref.watch(grpcChannelsProvider)));
        return std::make_shared<InviteRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                      ref.watch(restFallbackProvider), std::move(grpc));
    },
    platform::Lifetime::autoDispose);

const platform::FutureProviderFamily<std::vector<InviteModel>, std::string> spaceInvitesByEndpointProvider(
    "spaceInvitesByEndpointProvider", [](platform::Ref ref, std::string spaceId) {
        std::shared_ptr<InviteRepository> repository = ref.watch(inviteRepositoryProvider);
        platform::cacheFor(ref, kSpaceInvitesKeptFor);
        return repository->listSpaceInvites(std::move(spaceId));
    });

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

void invalidateSpaceInvitesCache(platform::ProviderContainer& container, const std::string& spaceId) {
    platform::invalidate(container, spaceInvitesByEndpointProvider(spaceId));
}

platform::Future<ResendOutcome> ResendInviteAction::resend(std::string inviteId, std::string spaceId) {
    platform::ProviderContainer* c = container_;
    std::shared_ptr<InviteRepository> repository = platform::read(*c, inviteRepositoryProvider);
    auto sending = repository->resendInvite(std::move(inviteId));
    const ResendOutcome outcome = co_await std::move(sending);
    if (outcome.success) invalidateSpaceInvitesCache(*c, spaceId);
    co_return outcome;
}

platform::Future<bool> CancelInviteAction::cancel(std::string inviteId, std::string spaceId) {
    platform::ProviderContainer* c = container_;
    std::shared_ptr<InviteRepository> repository = platform::read(*c, inviteRepositoryProvider);
    auto cancelling = repository->deleteInvite(std::move(inviteId));
    const bool cancelled = co_await std::move(cancelling);
    if (cancelled) invalidateSpaceInvitesCache(*c, spaceId);
    co_return cancelled;
}

}  // namespace quorvane
