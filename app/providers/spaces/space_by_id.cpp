#include "app/providers/spaces/space_by_id.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::StateProvider<std::vector<SpaceModel>> memberSpacesProvider(
    "memberSpacesProvider", [](platform::Ref) { return std::vector<SpaceModel>{}; }, platform::Lifetime::kept);

const platform::ProviderFamily<std::optional<SpaceModel>, std::string> spaceByIdProvider(
    "spaceByIdProvider", [](platform::Ref ref, std::string id) -> std::optional<SpaceModel> {
        for (const SpaceModel& s : ref.watch(memberSpacesProvider)) {
            if (s.id == id) return s;
        }
        return std::nullopt;
    });

}  // namespace quorvane
