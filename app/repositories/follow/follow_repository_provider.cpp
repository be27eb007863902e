#include "app/repositories/follow/follow_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/space_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<FollowRepository>> followRepositoryProvider(
    "followRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<FollowRepository> {
        return std::make_shared<FollowRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                      ref.watch(restFallbackProvider),
                                                      grpcClientSupplier<SpaceServiceClient>(ref.watch(grpcChannelsProvider)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
