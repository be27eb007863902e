#include "app/views/spaces/providers/space_providers.h"

#include "app/repositories/space/space_repository_provider.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::FutureProviderFamily<SpaceModel, std::string> spaceDetailProvider(
    "spaceDetailProvider", [](platform::Ref ref, std::string spaceId) {
        return ref.watch(spaceRepositoryProvider)->getSpaceById(std::move(spaceId));
    });

const platform::FutureProviderFamily<std::vector<EnrichedSpaceMember>, std::string> spaceDetailMembersProvider(
    "spaceDetailMembersProvider", [](platform::Ref ref, std::string spaceId) {
        std::shared_ptr<SpaceRepository> repository = ref.watch(spaceRepositoryProvider);
        platform::cacheFor(ref, kSpaceMembersKeptFor);
        return repository->getEnrichedMembers(std::move(spaceId));
    });

const platform::FutureProviderFamily<std::vector<SpaceModel>, std::string> spaceSubspacesProvider(
    "spaceSubspacesProvider", [](platform::Ref ref, std::string spaceId) {
        std::shared_ptr<SpaceRepository> repository = ref.watch(spaceRepositoryProvider);
        platform::cacheFor(ref, kSpaceSubspacesKeptFor);
        return repository->getSubspaces(std::move(spaceId));
    });

const platform::FutureProviderFamily<std::vector<SpaceJoinRequestModel>, std::string> spaceJoinRequestsProvider(
    "spaceJoinRequestsProvider", [](platform::Ref ref, std::string spaceId) {
        std::shared_ptr<SpaceRepository> repository = ref.watch(spaceRepositoryProvider);
        platform::cacheFor(ref, kSpaceJoinRequestsKeptFor);
        return repository->getJoinRequests(std::move(spaceId));
    });

const platform::Provider<std::vector<SpaceModel>> discoverSpacesProvider(
    "discoverSpacesProvider", [](platform::Ref ref) {
        const platform::AsyncValue<std::vector<SpaceModel>> spaces = ref.watch(spacesDataProvider);
        std::vector<SpaceModel> listed;
        if (spaces.hasError() || !spaces.hasValue()) return listed;
        for (const SpaceModel& s : *spaces.valueOrNull())
            if (!s.isPrivate && !s.isPersonalSpace()) listed.push_back(s);
        return listed;
    });

}  // namespace quorvane
