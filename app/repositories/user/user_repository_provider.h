#pragma once
// The user repository of the container, over the sign-on and API clients.
#include <memory>

#include "app/repositories/user/user_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<UserRepository>> userRepositoryProvider;

}  // namespace quorvane
