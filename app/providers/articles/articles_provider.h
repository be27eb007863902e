#pragma once
// The articles among the posts the app-wide post controller has loaded, as
// an asynchronous list: loading while the controller has no state yet or is
// loading. Until the wiring fills it from the controller, it stays loading.
#include <vector>

#include "app/models/postable/postable.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<platform::AsyncValue<std::vector<PostablePtr>>> articlesProvider;

}  // namespace quorvane
