#pragma once
// The spaces the member belongs to, and one of them by id. The list is
// filled by whoever loads the member's spaces; until then no space is known.
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::StateProvider<std::vector<SpaceModel>> memberSpacesProvider;
// The space of the member's list with that id, or none.
extern const platform::ProviderFamily<std::optional<SpaceModel>, std::string> spaceByIdProvider;

}  // namespace quorvane
