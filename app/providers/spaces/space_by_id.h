#pragma once
// One of the viewer's spaces by id, from the viewer's space list: none
// while the list loads or has failed, and for a space outside it.
#include <optional>
#include <string>

#include "app/models/space/space_model.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::ProviderFamily<std::optional<SpaceModel>, std::string> spaceByIdProvider;

}  // namespace quorvane
