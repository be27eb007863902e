#include "app/views/spaces/utils/space_tree_providers.h"

#include "app/providers/user/user_lookups.h"
#include "app/repositories/space/space_repository_provider.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {
constexpr std::chrono::seconds kTreeKeptFor{30};
}  // namespace

const platform::FutureProviderFamily<std::vector<SpaceModel>, std::string> userSpacesProvider(
    "userSpacesProvider", [](platform::Ref ref, std::string memberId) -> platform::Future<std::vector<SpaceModel>> {
        std::shared_ptr<SpaceRepository> repository = ref.watch(spaceRepositoryProvider);
        platform::cacheFor(ref, kTreeKeptFor);
        return repository->getUserSpaces(std::move(memberId));
    });

const platform::FutureProvider<std::vector<SpaceTreeGroup>> discoverSpaceTreeProvider(
    "discoverSpaceTreeProvider", [](platform::Ref ref) -> platform::Future<std::vector<SpaceTreeGroup>> {
        std::shared_ptr<SpaceRepository> repository = ref.watch(spaceRepositoryProvider);
        platform::cacheFor(ref, kTreeKeptFor);
        auto pending = repository->getDiscoverSpaces();
        const std::vector<SpaceModel> spaces = co_await std::move(pending);
        co_return buildSpaceTree(spaces);
    });

const platform::FutureProvider<std::vector<CategorySection>> discoverCategorizedSpaceTreeProvider(
    "discoverCategorizedSpaceTreeProvider", [](platform::Ref ref) -> platform::Future<std::vector<CategorySection>> {
        auto pending = ref.watchFuture(discoverSpaceTreeProvider);
        const std::vector<SpaceTreeGroup> tree = co_await std::move(pending);
        co_return groupByCategory(tree);
    });

const platform::FutureProvider<std::vector<SpaceTreeGroup>> mySpaceTreeProvider(
    "mySpaceTreeProvider", [](platform::Ref ref) -> platform::Future<std::vector<SpaceTreeGroup>> {
        const std::optional<std::string> memberId = ref.watch(currentUserIdProvider);
        if (!memberId || memberId->empty()) co_return std::vector<SpaceTreeGroup>{};
        auto pending = ref.watchFuture(userSpacesProvider(*memberId));
        const std::vector<SpaceModel> spaces = co_await std::move(pending);
        co_return buildSpaceTree(spaces);
    });

void invalidateSpaceTrees(platform::ProviderContainer& container) {
    platform::invalidateFamily(container, userSpacesProvider);
    platform::invalidate(container, discoverSpaceTreeProvider);
}

}  // namespace quorvane
