#include "app/providers/spaces/spaces_data_provider.h"

#include "app/repositories/space/space_repository_provider.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::FutureProvider<std::vector<SpaceModel>> spacesDataProvider(
    "spacesDataProvider",
    [](platform::Ref ref) -> platform::Future<std::vector<SpaceModel>> {
        std::shared_ptr<SpaceRepository> repository = ref.watch(spaceRepositoryProvider);
        // Kept alive already; the hold changes nothing but is the list's own.
        platform::cacheFor(ref, std::chrono::seconds(300));
        return repository->getSpaces();
    },
    platform::Lifetime::kept);

}  // namespace quorvane
