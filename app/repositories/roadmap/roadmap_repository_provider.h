#pragma once
// The roadmap repository of the container: a new one, with a new public
// client, for every visit to the roadmap page (released when unused).
#include <memory>

#include "app/repositories/roadmap/roadmap_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<RoadmapRepository>> roadmapRepositoryProvider;

}  // namespace quorvane
