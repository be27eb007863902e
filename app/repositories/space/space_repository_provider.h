#pragma once
// The space repository of the container, over the API client: built when
// first watched and dropped when nothing watches it.
#include <memory>

#include "app/repositories/space/space_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<SpaceRepository>> spaceRepositoryProvider;

}  // namespace quorvane
