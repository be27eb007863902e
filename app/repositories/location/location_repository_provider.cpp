#include "app/repositories/location/location_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/location_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/dispatch/grpc_method.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Ref;

const platform::Provider<std::shared_ptr<LocationRepository>> locationRepositoryProvider(
    "locationRepositoryProvider", [](Ref ref) -> std::shared_ptr<LocationRepository> {
        LocationGrpc grpc{grpcMethod(ref, &LocationServiceClient::listLocations),
                          grpcMethod(ref, &LocationServiceClient::createLocation),
                          grpcMethod(ref, &LocationServiceClient::updateLocation),
                          grpcMethod(ref, &LocationServiceClient::setPrimaryLocation)};
        return std::make_shared<LocationRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                        ref.read(restFallbackProvider), std::move(grpc));
    });

const platform::FutureProviderFamily<UserLocationList, std::string> publicLocationsByUserIdProvider(
    "publicLocationsByUserIdProvider", [](Ref ref, std::string userId) -> platform::Future<UserLocationList> {
        std::shared_ptr<LocationRepository> repository = ref.read(locationRepositoryProvider);
        return repository->getPublicLocationsByUserId(std::move(userId));
    });

}  // namespace quorvane
