#pragma once
// The viewer's spaces: the first 20 by last update. Kept until invalidated
// (the space writes, the session's end); a transport failure is its error.
#include <vector>

#include "app/models/space/space_model.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::FutureProvider<std::vector<SpaceModel>> spacesDataProvider;

}  // namespace quorvane
