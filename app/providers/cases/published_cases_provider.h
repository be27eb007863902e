#pragma once
// The published cases among the posts the app-wide post controller has
// loaded, as an asynchronous list: loading while the controller has no
// state yet or is loading. Until the wiring fills it from the controller,
// it stays loading.
#include <vector>

#include "app/models/postable/postable.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_types.h"

namespace quorvane {

using PostableList = std::vector<PostablePtr>;

extern const platform::Provider<platform::AsyncValue<PostableList>> publishedCasesProvider;

}  // namespace quorvane
