#include "app/repositories/space/space_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<SpaceRepository>> spaceRepositoryProvider(
    "spaceRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<SpaceRepository> {
        return std::make_shared<SpaceRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
