#include "app/repositories/invite/invite_providers.h"

#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/invite_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/state/cache_for.h"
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
