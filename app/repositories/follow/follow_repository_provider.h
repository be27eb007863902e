#pragma once
// The follow repository of the container, over the API client.
#include <memory>

#include "app/repositories/follow/follow_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<FollowRepository>> followRepositoryProvider;

}  // namespace quorvane
