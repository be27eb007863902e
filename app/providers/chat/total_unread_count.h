#pragma once
// The total of the member's unread chat messages; 0 until the chat area
// overrides it.
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<int> totalUnreadCountProvider;

}  // namespace quorvane
