#include "app/providers/spaces/space_by_id.h"

#include "app/providers/spaces/spaces_data_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::ProviderFamily<std::optional<SpaceModel>, std::string> spaceByIdProvider(
    "spaceByIdProvider", [](platform::Ref ref, std::string id) -> std::optional<SpaceModel> {
        const platform::AsyncValue<std::vector<SpaceModel>> spaces = ref.watch(spacesDataProvider);
        if (spaces.hasError() || !spaces.hasValue()) return std::nullopt;
        for (const SpaceModel& s : *spaces.valueOrNull()) {
            if (s.id == id) return s;
        }
        return std::nullopt;
    });

}  // namespace quorvane
