#pragma once
// The post repository of the container, over the API client.
#include <memory>

#include "app/repositories/postable/postable_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<PostableRepository>> postableRepositoryProvider;

}  // namespace quorvane
