#include "app/repositories/dental_schools/dental_school_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/reference_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<DentalSchoolRepository>> dentalSchoolRepositoryProvider(
    "dentalSchoolRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<DentalSchoolRepository> {
        return std::make_shared<DentalSchoolRepositoryImpl>(
            ref.notifier(vexoInstanceProvider(std::nullopt)), ref.watch(restFallbackProvider),
            grpcClientSupplier<ReferenceServiceClient>(ref.watch(grpcChannelsProvider)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
